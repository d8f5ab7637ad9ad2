/*
 * Builds the General tab's four sections and keeps each control in step with where its value
 * lives. The appearance picker and the excluded-apps count follow PreferencesStore signals. The
 * launch-at-login switch is read back from LaunchAgentManager after each click and on each show. A
 * click never settles what a control shows: it writes to the store or the agent, and the control
 * then shows what those report.
 */
#include "preferences/GeneralTab.h"

#include "platform/Appearance.h"
#include "platform/L10n.h"
#include "platform/LaunchAgentManager.h"
#include "preferences/NoteLabel.h"
#include "preferences/PreferencesView.h"
#include "store/PreferencesStore.h"
#include "ui/SegmentedControl.h"
#include "ui/Switch.h"
#include "ui/Ui.h"

#include <QShowEvent>
#include <QTimer>

namespace bc {

namespace {
QString t(const char* key) { return L10n::text(QString::fromLatin1(key)); }
} // namespace

const QStringList& GeneralTab::appearanceValues()
{
    // The order matches the segment labels, so a segment's index is also its index here.
    static const QStringList values = { QStringLiteral("auto"), QStringLiteral("light"), QStringLiteral("dark") };
    return values;
}

GeneralTab::GeneralTab(PreferencesView& view, QWidget* parent)
    : PreferencesForm(parent), m_view(view)
{
    setObjectName(QStringLiteral("generalTab"));
    PreferencesStore& prefs = view.prefs();

    addSection(t("prefs.general.section.appearance"));
    {
        m_appearance = new ui::SegmentedControl({ t("prefs.general.appearance.auto"), t("prefs.general.appearance.light"),
            t("prefs.general.appearance.dark") });
        m_appearance->setObjectName(QStringLiteral("appearance"));
        addTitledRow(t("prefs.general.appearance"), {}, m_appearance);
        connect(m_appearance, &ui::SegmentedControl::segmentClicked, this,
            [&prefs](int index) { prefs.setAppearanceMode(appearanceValues().value(index)); });
        // The change is applied one turn of the event loop later, to every window at once.
        connect(&prefs, &PreferencesStore::appearanceModeChanged, this, [this](const QString& mode) {
            showAppearance(mode);
            // mode is captured by value, so the deferred apply uses this change's mode even if
            // another change follows.
            QTimer::singleShot(0, this, [mode] { Appearance::apply(mode); });
        });
        showAppearance(prefs.appearanceMode());
    }

    addSection(t("prefs.general.section.startup"));
    {
        m_launch = new ui::Switch;
        m_launch->setObjectName(QStringLiteral("launchAtLogin"));
        m_warning = new NoteLabel(QStringLiteral("exclamationmark.triangle.fill"), t("prefs.general.launchAtLogin.warning"),
            ui::Tint::orange);
        addTitledRow(t("prefs.general.launchAtLogin"), t("prefs.general.launchAtLogin.caption"), m_launch, m_warning);
        connect(m_launch, &QAbstractButton::clicked, this, [this](bool on) {
            LaunchAgentManager& agent = LaunchAgentManager::shared();
            if (on)
                agent.registerItem();
            else
                agent.unregisterItem();
            // What the system made of it, not what was asked for.
            refreshLaunchAtLogin();
        });
        // The status is read each time the tab comes into view (showEvent).
    }

    addSection(t("prefs.general.section.capture"));
    {
        m_manage = new ui::Button(t("prefs.general.excludedApps.manage"), ui::Button::Kind::bordered);
        m_manage->setObjectName(QStringLiteral("manageExcludedApps"));
        m_count = new NoteLabel(QStringLiteral("eye.slash"), QString(), ui::Tint::secondary);
        addTitledRow(t("prefs.general.excludedApps"), t("prefs.general.excludedApps.caption"), m_manage, m_count);
        // The tab only sets a flag on PreferencesView; the sheet is not opened here.
        connect(m_manage, &QAbstractButton::clicked, this, [this] { m_view.setShowExcludedAppsSheet(true); });
        connect(&prefs, &PreferencesStore::excludedBundleIdsChanged, this, [this] { showExcludedCount(); });
        showExcludedCount();
    }

    addSection(t("prefs.general.section.howCapture"));
    addTextRow(t("prefs.general.captureExplainer"));
}

void GeneralTab::showAppearance(const QString& mode)
{
    // A value written by another tool selects no segment; it is shown, never rewritten.
    m_appearance->setCurrentIndex(static_cast<int>(appearanceValues().indexOf(mode)));
}

void GeneralTab::showExcludedCount()
{
    const qsizetype n = m_view.prefs().excludedBundleIds().size();
    m_count->setText(L10n::format(QStringLiteral("prefs.general.excludedApps.count"), qint64(n)));
    // Hidden when no app is excluded.
    m_count->setVisible(n > 0);
}

void GeneralTab::refreshLaunchAtLogin()
{
    // The warning is shown whenever the login item is not enabled, whatever was last clicked.
    const bool enabled = LaunchAgentManager::shared().isEnabled();
    m_launch->setChecked(enabled);
    m_warning->setVisible(!enabled);
}

void GeneralTab::showEvent(QShowEvent* event)
{
    PreferencesForm::showEvent(event);
    // The status is read again on every show, in addition to after each click.
    refreshLaunchAtLogin();
}

} // namespace bc
