#include "preferences/PrivacyTab.h"

#include "app/AppDelegate.h"
#include "platform/L10n.h"
#include "preferences/NoteLabel.h"
#include "preferences/PreferencesView.h"
#include "preferences/PrivacyNoticeView.h"
#include "store/PreferencesStore.h"
#include "ui/Switch.h"
#include "ui/Ui.h"

#include <QBoxLayout>
#include <QComboBox>

namespace bc {

namespace {

QString t(const char* key) { return L10n::text(QString::fromLatin1(key)); }

// A document row: title and caption, then its button.
ui::Button* documentRow(QBoxLayout* row, QVBoxLayout* titles, const QString& button, const QString& name)
{
    row->addLayout(titles, 1);
    auto* b = new ui::Button(button, ui::Button::Kind::bordered);
    b->setObjectName(name);
    row->addWidget(b, 0, Qt::AlignVCenter);
    return b;
}

} // namespace

const QList<std::pair<const char*, qint64>>& PrivacyTab::otpChoices()
{
    static const QList<std::pair<const char*, qint64>> choices = {
        { "prefs.privacy.otp.off", 0 },
        { "prefs.privacy.otp.1h", 1 },
        { "prefs.privacy.otp.4h", 4 },
        { "prefs.privacy.otp.24h", 24 },
    };
    return choices;
}

QString PrivacyTab::otpNote(qint64 hours)
{
    switch (hours) {
    case 1: return t("prefs.privacy.otp.note1h");
    case 4: return t("prefs.privacy.otp.note4h");
    case 24: return t("prefs.privacy.otp.note24h");
    default: return QString();
    }
}

PrivacyTab::PrivacyTab(PreferencesView& view, QWidget* parent) : PreferencesForm(parent)
{
    setObjectName(QStringLiteral("privacyTab"));
    PreferencesStore& prefs = view.prefs();

    addSection(t("prefs.privacy.section.privacyMode"));
    {
        QWidget* r = addRow(true);
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        line->addLayout(titleStack(t("prefs.privacy.hideContent"), t("prefs.privacy.hideContent.caption")), 1);
        m_privacyMode = new ui::Switch;
        m_privacyMode->setObjectName(QStringLiteral("privacyMode"));
        line->addWidget(m_privacyMode, 0, Qt::AlignVCenter);
        rowLayout(r)->addLayout(line);
        m_activeNote = new NoteLabel(QStringLiteral("lock.fill"), t("prefs.privacy.hideContent.activeNote"), ui::Tint::secondary);
        rowLayout(r)->addWidget(m_activeNote);
        connect(m_privacyMode, &QAbstractButton::clicked, this, [&prefs](bool on) { prefs.setGlobalPrivacyMode(on); });
        connect(&prefs, &PreferencesStore::globalPrivacyModeChanged, this, &PrivacyTab::showPrivacyMode);
        showPrivacyMode(prefs.globalPrivacyMode());
    }

    addSection(t("prefs.privacy.section.otpAutoDelete"));
    {
        QWidget* r = addRow(true);
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        line->addLayout(titleStack(t("prefs.privacy.otpAutoDelete"), t("prefs.privacy.otpAutoDelete.caption")), 1);
        m_otp = new QComboBox;
        m_otp->setObjectName(QStringLiteral("otpRetention"));
        m_otp->setFixedWidth(140);
        for (const auto& [key, hours] : otpChoices())
            m_otp->addItem(t(key), hours);
        line->addWidget(m_otp, 0, Qt::AlignTop);
        rowLayout(r)->addLayout(line);
        m_otpNote = new NoteLabel(QStringLiteral("timer"), QString(), ui::Tint::secondary);
        rowLayout(r)->addWidget(m_otpNote);
        connect(m_otp, &QComboBox::activated, this, [this, &prefs](int index) {
            prefs.setOtpRetentionHours(m_otp->itemData(index).toLongLong());
        });
        connect(&prefs, &PreferencesStore::otpRetentionHoursChanged, this, &PrivacyTab::showOtp);
        showOtp(prefs.otpRetentionHours());
    }

    addSection(t("prefs.privacy.section.documents"));
    m_notice = documentRow(rowLayout(addRow()),
        titleStack(t("prefs.privacy.privacyNotice"), t("prefs.privacy.privacyNotice.caption")),
        t("prefs.privacy.privacyNotice.btn"), QStringLiteral("privacyNotice"));
    connect(m_notice, &QAbstractButton::clicked, this, [] { reviewPrivacyNotice(); });
    m_welcome = documentRow(rowLayout(addRow()),
        titleStack(t("prefs.privacy.welcomeGuide"), t("prefs.privacy.welcomeGuide.caption")),
        t("prefs.privacy.welcomeGuide.btn"), QStringLiteral("welcomeGuide"));
    connect(m_welcome, &QAbstractButton::clicked, this, [] {
        if (AppDelegate* delegate = AppDelegate::current())
            delegate->showOnboarding(false, 0);
    });
}

void PrivacyTab::showPrivacyMode(bool on)
{
    m_privacyMode->setChecked(on);
    m_activeNote->setVisible(on);
}

void PrivacyTab::showOtp(qint64 hours)
{
    // A value that is not among the choices selects none; from 1 hour up the timer shows.
    m_otp->setCurrentIndex(m_otp->findData(hours));
    m_otpNote->set(QStringLiteral("timer"), otpNote(hours), ui::Tint::secondary);
    m_otpNote->setVisible(hours >= 1);
}

} // namespace bc
