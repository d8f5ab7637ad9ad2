/*
 * Builds the Storage tab: a retention picker bound both ways to PreferencesStore, with the note
 * beneath it chosen by retentionNote, and an archive section showing CofraStore's database path,
 * the size text held by PreferencesView and a backup button. The size label and the button's
 * enabled state follow PreferencesView's signals, and the click runs the view's exportBackup, so
 * the tab keeps no copy of that state.
 */
#include "preferences/StorageTab.h"

#include "platform/L10n.h"
#include "preferences/NoteLabel.h"
#include "preferences/PreferencesView.h"
#include "store/CofraStore.h"
#include "store/PreferencesStore.h"
#include "ui/ElidedLabel.h"
#include "ui/MonoFont.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>

namespace bc {

namespace {
QString t(const char* key) { return L10n::text(QString::fromLatin1(key)); }
} // namespace

const PreferencesForm::Choices& StorageTab::retentionChoices()
{
    // Built once on the first call; the values are days in menu order, with 0 meaning for ever.
    static const Choices choices = {
        { "prefs.storage.retention.forever", 0 },
        { nullptr, 0 },
        { "prefs.storage.retention.1year", 365 },
        { "prefs.storage.retention.6months", 180 },
        { "prefs.storage.retention.90days", 90 },
        { "prefs.storage.retention.60days", 60 },
        { "prefs.storage.retention.30days", 30 },
        { nullptr, 0 },
        { "prefs.storage.retention.14days", 14 },
        { "prefs.storage.retention.7days", 7 },
    };
    return choices;
}

StorageTab::Note StorageTab::retentionNote(qint64 days)
{
    // Three cases by value: 0 gives the green check; 30 gives no symbol and the days note
    // formatted with 30; 14 is not above 14, so it gets the orange warning.
    if (days == 0)
        return { QStringLiteral("checkmark.circle.fill"), t("prefs.storage.retention.foreverNote"), ui::Tint::green };
    if (days > 14)
        return { QString(), L10n::format(QStringLiteral("prefs.storage.retention.daysNote"), days), ui::Tint::secondary };
    // 1 to 14 days, and any negative value found in the settings.
    return { QStringLiteral("exclamationmark.triangle.fill"), t("prefs.storage.retention.shortWarning"), ui::Tint::orange };
}

StorageTab::StorageTab(PreferencesView& view, QWidget* parent) : PreferencesForm(parent)
{
    setObjectName(QStringLiteral("storageTab"));
    PreferencesStore& prefs = view.prefs();

    addSection(t("prefs.storage.section.retention"));
    {
        // The picker's choice goes straight to the store; showRetention then runs again through
        // retentionDaysChanged.
        m_retention = menuPicker(retentionChoices(), 160, QStringLiteral("retention"),
            [&prefs](qint64 days) { prefs.setRetentionDays(days); });
        m_note = new NoteLabel(QString(), QString(), ui::Tint::secondary);
        addTitledRow(t("prefs.storage.keepFor"), {}, m_retention, m_note);
        connect(&prefs, &PreferencesStore::retentionDaysChanged, this, &StorageTab::showRetention);
        showRetention(prefs.retentionDays());
    }

    addSection(t("prefs.storage.section.cofra"));
    {
        QBoxLayout* row = rowLayout(addRow());
        auto* stack = new QVBoxLayout;
        stack->setSpacing(2);
        stack->addWidget(new ui::Label(t("prefs.storage.dbSize"), ui::body()));
        // The path is read once here and shown with the platform's separators; it is not refreshed
        // while the tab exists.
        m_path = new ui::ElidedLabel(QDir::toNativeSeparators(CofraStore::shared().dbPath()), ui::caption(), ui::Tint::secondary);
        m_path->setObjectName(QStringLiteral("databasePath"));
        stack->addWidget(m_path);
        row->addLayout(stack, 1);
        // A monospace face gives the size figure's digits equal widths.
        QFont mono = ui::body();
        mono.setStyleHint(QFont::Monospace);
        mono.setFamily(ui::monoFamily());
        // Starts from the view's current text, "..." until the first size reading ends; later
        // readings arrive through cofraSizeChanged.
        m_size = new ui::Label(view.cofraSize(), mono, ui::Tint::secondary);
        m_size->setObjectName(QStringLiteral("databaseSize"));
        row->addWidget(m_size, 0, Qt::AlignVCenter);
        // With the label as the receiver, the connection ends when the label is destroyed.
        connect(&view, &PreferencesView::cofraSizeChanged, m_size, &QLabel::setText);

        QBoxLayout* buttons = rowLayout(addRow());
        buttons->addStretch();
        m_backup = new ui::Button(t("prefs.storage.exportBackup"), ui::Button::Kind::bordered);
        m_backup->setObjectName(QStringLiteral("exportBackup"));
        m_backup->setToolTip(t("prefs.storage.exportBackup.help"));
        buttons->addWidget(m_backup);
        connect(m_backup, &QAbstractButton::clicked, &view, &PreferencesView::exportBackup);
        // The button is disabled while a copy runs, so a second backup cannot start from it.
        connect(&view, &PreferencesView::backupRunningChanged, m_backup, [this](bool running) { m_backup->setEnabled(!running); });
    }
}

void StorageTab::showRetention(qint64 days)
{
    // The picker selects the matching choice, and the note's symbol, text and tint are replaced
    // together from retentionNote.
    showChoice(m_retention, days);
    const Note note = retentionNote(days);
    m_note->set(note.symbol, note.text, note.tint);
}

} // namespace bc
