// The Privacy tab: privacy mode, the one-time-code deletion, and the two document buttons.

#include "PreferencesHarness.h"

#include "app/OnboardingView.h"
#include "capture/NotificationListener.h"
#include "preferences/NoteLabel.h"
#include "preferences/PrivacyTab.h"
#include "ui/Switch.h"
#include "ui/Ui.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace bc;
using namespace bctest;

namespace {

// Adds a helper that opens the window on Privacy and another that reads the stored settings file.
class PrivacyTabTest : public PreferencesTest {
protected:
    PrivacyTab* openPrivacy()
    {
        PreferencesView& v = open();
        // Kept so that tests can reach the window after the tab is returned.
        view = &v;
        selectTab(v, PrefTab::privacy);
        return v.privacyTab();
    }
    // Parses the settings file afresh on each call, so it shows what is on disk now.
    QJsonObject file() const { return QJsonDocument::fromJson(fileBytes(defaultsPath())).object(); }
    // Null until openPrivacy runs.
    PreferencesView* view = nullptr;
};

} // namespace

TEST_F(PrivacyTabTest, PrivacyModeSwitchStoresABoolAndShowsTheLockNote)
{
    PrivacyTab* tab = openPrivacy();
    // Privacy mode starts off, with no lock note.
    EXPECT_FALSE(tab->privacyModeSwitch()->isChecked());
    EXPECT_FALSE(tab->privacyModeNote()->isVisible());
    click(tab->privacyModeSwitch());
    EXPECT_TRUE(PreferencesStore::shared().globalPrivacyMode());
    // Stored as a JSON boolean under its own key.
    EXPECT_TRUE(file().value("globalPrivacyMode").isBool());
    // A new store over the standard defaults reads the same value, as a later launch would.
    EXPECT_TRUE(PreferencesStore(UserDefaults::standard()).globalPrivacyMode());
    EXPECT_TRUE(tab->privacyModeNote()->isVisible());
    EXPECT_EQ(tab->privacyModeNote()->symbol(), "lock.fill");
    EXPECT_EQ(tab->privacyModeNote()->text(), L10n::text("prefs.privacy.hideContent.activeNote"));
    // A second click turns the mode off and hides the note again.
    click(tab->privacyModeSwitch());
    EXPECT_FALSE(PreferencesStore::shared().globalPrivacyMode());
    EXPECT_FALSE(tab->privacyModeNote()->isVisible());
}

TEST_F(PrivacyTabTest, OneTimeCodeChoicesStoreHoursAndDeleteNothingNow)
{
    CapturedNotification code;
    code.noteId = 1;
    code.appBundleId = "com.bank";
    code.appName = "Bank";
    code.title = "Your code";
    code.body = "123456";
    // Two days old, which is older than every choice, so any deletion run now would remove it.
    code.timestamp = QDateTime::currentDateTime().addDays(-2);
    ASSERT_TRUE(CofraStore::shared().insertSystem(code));

    PrivacyTab* tab = openPrivacy();
    EXPECT_EQ(tab->otpPicker()->width(), 140);
    EXPECT_FALSE(tab->otpNoteLabel()->isVisible());
    struct Case {
        const char* label;
        qint64 hours;
        const char* note;
    };
    // Each choice maps to a number of hours and a note; Off stores 0 and shows no note.
    const Case cases[] = {
        { "prefs.privacy.otp.4h", 4, "prefs.privacy.otp.note4h" },
        { "prefs.privacy.otp.1h", 1, "prefs.privacy.otp.note1h" },
        { "prefs.privacy.otp.24h", 24, "prefs.privacy.otp.note24h" },
        { "prefs.privacy.otp.off", 0, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        choose(tab->otpPicker(), L10n::text(QString::fromLatin1(c.label)));
        EXPECT_EQ(PreferencesStore::shared().otpRetentionHours(), c.hours);
        // Stored as a JSON number.
        ASSERT_TRUE(file().value("otpRetentionHours").isDouble());
        EXPECT_EQ(file().value("otpRetentionHours").toInteger(), c.hours);
        EXPECT_EQ(PreferencesStore(UserDefaults::standard()).otpRetentionHours(), c.hours);
        EXPECT_EQ(tab->otpNoteLabel()->isVisible(), c.note != nullptr);
        if (c.note) {
            EXPECT_EQ(tab->otpNoteLabel()->text(), L10n::text(QString::fromLatin1(c.note)));
            EXPECT_EQ(tab->otpNoteLabel()->symbol(), "timer");
        }
    }
    EXPECT_EQ(CofraStore::shared().count(), 1) << "the deletion runs at the next launch only";

    // A value another tool wrote: the timer alone.
    PreferencesStore::shared().setOtpRetentionHours(2);
    EXPECT_TRUE(tab->otpNoteLabel()->isVisible());
    EXPECT_EQ(tab->otpNoteLabel()->text(), QString());
    EXPECT_EQ(tab->otpPicker()->currentIndex(), -1);
}

TEST_F(PrivacyTabTest, DocumentButtonsReachTheDelegate)
{
    PrivacyTab* tab = openPrivacy();
    click(tab->privacyNoticeButton());
    // A QPointer, so later checks see it as null if the window is destroyed.
    QPointer<QWidget> notice = delegate->window(AppDelegate::WindowField::privacyNotice);
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->windowTitle(), L10n::text("window.title.privacy"));

    // The welcome guide twice: one onboarding window, at its first page, with a close button.
    click(tab->welcomeGuideButton());
    QPointer<QWidget> first = delegate->window(AppDelegate::WindowField::onboarding);
    ASSERT_TRUE(first);
    click(tab->welcomeGuideButton());
    settle();
    // The second press replaces the first window rather than showing two.
    QWidget* second = delegate->window(AppDelegate::WindowField::onboarding);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(!first || !first->isVisible());
    // The new window starts at step 0.
    EXPECT_EQ(static_cast<OnboardingView*>(second)->currentStep(), 0);
    EXPECT_TRUE(second->windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(PrivacyTabTest, DocumentButtonsDoNothingWithoutTheDelegate)
{
    // A window that lives without the program's delegate.
    NotificationListener listener;
    PreferencesView view(PreferencesStore::shared(), listener);
    view.show();
    // Built outside open(), so no delegate exists for the buttons to call.
    ASSERT_EQ(AppDelegate::current(), nullptr);
    click(view.tabItem(PrefTab::privacy));
    const int before = static_cast<int>(QApplication::topLevelWidgets().size());
    click(view.privacyTab()->privacyNoticeButton());
    click(view.privacyTab()->welcomeGuideButton());
    settle();
    // Neither button opened a top-level window.
    EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), before);
}
