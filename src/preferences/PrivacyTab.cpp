/*
 * Builds the Privacy tab as three form sections and binds each control both ways to
 * PreferencesStore: user input writes the store, and the store's change signals call
 * showPrivacyMode or showOtp, which also run once at construction to show the stored values. The
 * two document buttons do not touch the store; one calls reviewPrivacyNotice and the other asks
 * ShellRequests for the welcome guide.
 */
#include "preferences/PrivacyTab.h"

#include "platform/L10n.h"
#include "preferences/NoteLabel.h"
#include "preferences/PreferencesView.h"
#include "preferences/PrivacyNoticeView.h"
#include "store/PreferencesStore.h"
#include "ui/ShellRequests.h"
#include "ui/Switch.h"
#include "ui/Ui.h"

#include <QComboBox>

namespace bc {

namespace {

// Looks up a localised text by a Latin-1 key.
QString t(const char* key) { return L10n::text(QString::fromLatin1(key)); }

} // namespace

const PreferencesForm::Choices& PrivacyTab::otpChoices()
{
    // Built once, on the first call, and shared by every tab; the values are hours, with 0 meaning
    // off.
    static const Choices choices = {
        { "prefs.privacy.otp.off", 0 },
        { "prefs.privacy.otp.1h", 1 },
        { "prefs.privacy.otp.4h", 4 },
        { "prefs.privacy.otp.24h", 24 },
    };
    return choices;
}

QString PrivacyTab::otpNote(qint64 hours)
{
    // Only the three non-zero choices have a note: 0, and any value not offered, give an empty
    // string.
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
        m_privacyMode = new ui::Switch;
        m_privacyMode->setObjectName(QStringLiteral("privacyMode"));
        m_activeNote = new NoteLabel(QStringLiteral("lock.fill"), t("prefs.privacy.hideContent.activeNote"), ui::Tint::secondary);
        addTitledRow(t("prefs.privacy.hideContent"), t("prefs.privacy.hideContent.caption"), m_privacyMode, m_activeNote);
        // Writes only on clicked, which QAbstractButton emits for user clicks and not for
        // setChecked, so showPrivacyMode setting the switch does not write back. The lambda keeps
        // a reference to the store, which must outlive this tab.
        connect(m_privacyMode, &QAbstractButton::clicked, this, [&prefs](bool on) { prefs.setGlobalPrivacyMode(on); });
        // Connected before the first showPrivacyMode call, so the switch and note follow later
        // changes from anywhere, not just this switch.
        connect(&prefs, &PreferencesStore::globalPrivacyModeChanged, this, &PrivacyTab::showPrivacyMode);
        showPrivacyMode(prefs.globalPrivacyMode());
    }

    addSection(t("prefs.privacy.section.otpAutoDelete"));
    {
        m_otp = menuPicker(otpChoices(), 140, QStringLiteral("otpRetention"),
            [&prefs](qint64 hours) { prefs.setOtpRetentionHours(hours); });
        m_otpNote = new NoteLabel(QStringLiteral("timer"), QString(), ui::Tint::secondary);
        addTitledRow(t("prefs.privacy.otpAutoDelete"), t("prefs.privacy.otpAutoDelete.caption"), m_otp, m_otpNote, Qt::AlignTop);
        connect(&prefs, &PreferencesStore::otpRetentionHoursChanged, this, &PrivacyTab::showOtp);
        showOtp(prefs.otpRetentionHours());
    }

    addSection(t("prefs.privacy.section.documents"));
    m_notice = new ui::Button(t("prefs.privacy.privacyNotice.btn"), ui::Button::Kind::bordered);
    m_notice->setObjectName(QStringLiteral("privacyNotice"));
    addTitledRow(t("prefs.privacy.privacyNotice"), t("prefs.privacy.privacyNotice.caption"), m_notice);
    connect(m_notice, &QAbstractButton::clicked, this, [] { reviewPrivacyNotice(); });
    m_welcome = new ui::Button(t("prefs.privacy.welcomeGuide.btn"), ui::Button::Kind::bordered);
    m_welcome->setObjectName(QStringLiteral("welcomeGuide"));
    addTitledRow(t("prefs.privacy.welcomeGuide"), t("prefs.privacy.welcomeGuide.caption"), m_welcome);
    connect(m_welcome, &QAbstractButton::clicked, this, [] { ShellRequests::shared().showWelcomeGuide(); });
}

void PrivacyTab::showPrivacyMode(bool on)
{
    m_privacyMode->setChecked(on);
    m_activeNote->setVisible(on);
}

void PrivacyTab::showOtp(qint64 hours)
{
    // A value that is not among the choices selects none; from 1 hour up the timer shows.
    showChoice(m_otp, hours);
    // For 4 hours the note gets the 4-hour text and shows; for 0 (off) it gets an empty text and
    // is hidden.
    m_otpNote->setText(otpNote(hours));
    m_otpNote->setVisible(hours >= 1);
}

} // namespace bc
