// The launch sequence, the agreement gate, retention at launch and the permission flow, driven
// with a fake clock, fake permissions and a fake login-item service.

#include "AppFakes.h"
#include "app/AppDelegate.h"
#include "app/FullDiskAccessView.h"
#include "app/LaunchAtLoginPromptView.h"
#include "app/MenuBarController.h"
#include "app/OnboardingView.h"
#include "capture/NotificationListener.h"
#include "platform/Appearance.h"
#include "platform/Paths.h"
#include "platform/Shared.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "store/DiagnosticsStore.h"
#include "store/PreferencesStore.h"
#include "support/TestUtil.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeUpdater.h"
#include "ui/Ui.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QScreen>
#include <gtest/gtest.h>
#include <optional>

using namespace bc;
using Field = AppDelegate::WindowField;

namespace {

// Keeps only the shared log's system-category entries. The tests count these for retention
// results, setting warnings and window-frame lines.
QList<DiagnosticEntry> systemEntries()
{
    QList<DiagnosticEntry> out;
    for (const DiagnosticEntry& e : DiagnosticsStore::shared().entries())
        if (e.category == DiagnosticEntry::Category::system)
            out.append(e);
    return out;
}

// Every test starts with accessibility trusted, a fake login-item agent and fake system settings
// installed. make() adds a fake clock, a fake updater and a terminate hook that only counts, so no
// timer, update or exit in these tests is real.
class AppDelegateTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Trusted by default; a test that needs the untrusted path sets ax->trusted to false
        // before launching.
        ax = bctest::installAccessibility(true);
        agent = bctest::installFakeAgent();
        settings = bctest::installSystemSettings();
    }

    // Each call builds a fresh delegate with a fresh FakeUpdater. updater is repointed at the
    // newest one, whose unique_ptr moves with the options into the delegate.
    std::unique_ptr<AppDelegate> make()
    {
        AppDelegate::Options o;
        o.clock = &clock;
        auto up = std::make_unique<FakeUpdater>();
        updater = up.get();
        o.updater = std::move(up);
        // Quitting is only counted, so a test can check that closing the first-run window before
        // the agreement would end the app.
        o.terminate = [this] { ++terminations; };
        // No tray icon is created, so the tests need no system tray.
        o.createTrayIcon = false;
        return std::make_unique<AppDelegate>(std::move(o));
    }

    void seedArchive() { bctest::seedRetentionExamples(); }

    void accept() { PreferencesStore::shared().setHasAcceptedEULA(true); }
    // From the first page of the first-run onboarding through the agreement, as the user does.
    void acceptAgreementIn(OnboardingView* view)
    {
        view->mainButton()->click(); // welcome -> agreement
        ASSERT_EQ(view->currentPage(), 1);
        // The agreement is scrolled to its end before the box is checked, and the box must be
        // enabled at that point. The scroll bar only gains a range after the text is laid out,
        // hence the wait before moving to the maximum.
        QScrollBar* bar = view->agreementScrollBar();
        ASSERT_TRUE(bctest::waitUntil([&] { return bar->maximum() > 0; }));
        bar->setValue(bar->maximum());
        ASSERT_TRUE(view->agreementCheckbox()->isEnabled());
        view->agreementCheckbox()->setChecked(true);
        view->mainButton()->click(); // agree
    }

    // Runs pending events once, for effects that are posted rather than called.
    void settle() { QCoreApplication::processEvents(); }

    // Delays only pass when a test advances this clock, so timings such as the 400 ms onboarding
    // delay are checked to the millisecond.
    FakeClock clock;
    bctest::FakeAccessibility* ax = nullptr;
    bctest::FakeAgent agent;
    FakeSystemSettings* settings = nullptr;
    FakeUpdater* updater = nullptr;
    int terminations = 0;
};

TEST_F(AppDelegateTest, FreshProfileWaitsForTheAgreementAndEndsWhenTheOnboardingCloses)
{
    seedArchive();
    PreferencesStore::shared().setRetentionDays(1);
    PreferencesStore::shared().setOtpRetentionHours(1);
    auto d = make();
    // The updater starts when the delegate is constructed, before launch finishes.
    EXPECT_EQ(updater->startCalls, 1);
    d->applicationDidFinishLaunching();

    ASSERT_NE(d->menuBarController(), nullptr);
    QWidget* main = d->window(Field::main);
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Brindlecast"));
    EXPECT_GE(main->width(), 720);
    // The key must be present and false, not merely absent, hence both checks.
    EXPECT_FALSE(UserDefaults::standard().boolean(QStringLiteral("NSQuitAlwaysKeepsWindows")));
    EXPECT_TRUE(UserDefaults::standard().contains(QStringLiteral("NSQuitAlwaysKeepsWindows")));

    // The onboarding opens exactly 400 ms after launch: nothing at 399 ms, the window at 400 ms.
    clock.advance(399);
    EXPECT_EQ(d->window(Field::onboarding), nullptr);
    clock.advance(1);
    auto* onboarding = qobject_cast<OnboardingView*>(d->window(Field::onboarding));
    ASSERT_NE(onboarding, nullptr);
    EXPECT_TRUE(onboarding->isVisible());
    EXPECT_TRUE(onboarding->isModal());
    // The window asks for no close button, so the first run is left through its buttons or by
    // quitting.
    EXPECT_FALSE(onboarding->windowFlags() & Qt::WindowCloseButtonHint);

    // Nothing ran behind the gate.
    clock.advance(5000);
    EXPECT_FALSE(d->listener().isStarted());
    // Three rows remain although retention is 1 day and 1 hour, because no retention runs before
    // the agreement. The log, the trust request and both permission windows stay untouched too.
    EXPECT_EQ(CofraStore::shared().count(), 3);
    EXPECT_TRUE(DiagnosticsStore::shared().entries().isEmpty());
    EXPECT_EQ(ax->trustRequests, 0);
    EXPECT_EQ(d->window(Field::launchPrompt), nullptr);
    EXPECT_EQ(d->window(Field::permission), nullptr);

    // Closing the onboarding before agreeing quits the app, counted once by the terminate hook.
    onboarding->close();
    EXPECT_EQ(terminations, 1);
}

// The first run ends with its last button, or with a close button that the window manager adds
// although the window asks for none: after the agreement, both finish the launch.
class FirstRunEndingTest : public AppDelegateTest, public testing::WithParamInterface<bool> {
protected:
    bool endsByClosing() const { return GetParam(); }
};

TEST_P(FirstRunEndingTest, AfterTheAgreementAppliesRetentionStartsCaptureAndRunsTheFlow)
{
    seedArchive();
    PreferencesStore::shared().setRetentionDays(1);
    // A readable system database lets the later flow skip the Full Disk Access window.
    bctest::makeSystemDatabaseReadable();
    auto d = make();
    d->applicationDidFinishLaunching();
    clock.advance(400);
    auto* view = qobject_cast<OnboardingView*>(d->window(Field::onboarding));
    ASSERT_NE(view, nullptr);

    acceptAgreementIn(view);
    EXPECT_TRUE(PreferencesStore::shared().hasAcceptedEULA());
    EXPECT_FALSE(d->listener().isStarted()) << "the launch continues only when the onboarding completes";
    if (endsByClosing()) {
        view->close();
        // Closing may finish the launch after the call returns, so the test polls for capture for
        // up to 2000 ms.
        ASSERT_TRUE(bctest::waitUntil([&] { return d->listener().isStarted(); }, 2000)) << "capture never started";
    } else {
        view->mainButton()->click(); // Accessibility -> privacy
        view->mainButton()->click(); // start
    }

    EXPECT_EQ(d->window(Field::onboarding), nullptr);
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(PreferencesStore::shared().hasSeenOnboarding());
    EXPECT_TRUE(PreferencesStore::shared().hasSeenPrivacyNotice());
    EXPECT_TRUE(d->listener().isStarted());
    // Retention of 1 day removed one of the three seeded rows, and the launch logged exactly one
    // system entry.
    EXPECT_EQ(CofraStore::shared().count(), 2);
    EXPECT_EQ(systemEntries().size(), 1);

    // Then the permission flow: the login prompt, no Full Disk Access window (readable).
    clock.advance(600);
    EXPECT_NE(qobject_cast<LaunchAtLoginPromptView*>(d->window(Field::launchPrompt)), nullptr);
    EXPECT_EQ(d->window(Field::permission), nullptr);

    // It ran once: the welcome guide opened and closed again starts nothing more.
    d->showOnboarding(false, 0);
    d->window(Field::onboarding)->close();
    settle();
    EXPECT_EQ(systemEntries().size(), 1);
    EXPECT_EQ(terminations, 0);
}

// Runs the test once per ending, named after that ending in the test output.
INSTANTIATE_TEST_SUITE_P(Endings, FirstRunEndingTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "ClosedAfterTheAgreement" : "LastButton"; });

TEST_F(AppDelegateTest, ReopeningTheOnboardingDuringTheFirstRunBringsItForward)
{
    auto d = make();
    d->applicationDidFinishLaunching();
    clock.advance(400);
    QWidget* first = d->window(Field::onboarding);
    ASSERT_NE(first, nullptr);

    // While the first-run window exists, another request returns it instead of building a second
    // one.
    d->showOnboarding(false, 0); // the menu's welcome guide, or the preferences
    EXPECT_EQ(d->window(Field::onboarding), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(terminations, 0);

    // After the agreement, the first-run window still completes the launch.
    accept();
    d->showOnboarding(false, 0);
    EXPECT_EQ(d->window(Field::onboarding), first);
    // Finishing with true completes the launch, which starts capture.
    d->finishOnboarding(true);
    EXPECT_TRUE(d->listener().isStarted());

    // Once it is gone, the welcome guide opens a window of its own.
    d->showOnboarding(false, 0);
    auto* again = qobject_cast<OnboardingView*>(d->window(Field::onboarding));
    ASSERT_NE(again, nullptr);
    // The later guide is modeless and has a close button, unlike the first-run window.
    EXPECT_FALSE(again->isModal());
    EXPECT_TRUE(again->windowFlags() & Qt::WindowCloseButtonHint);
    again->close();
    EXPECT_EQ(terminations, 0);
    // Closing it quits nothing, and finishOnboarding(false) then leaves the window field empty.
    d->finishOnboarding(false);
    EXPECT_EQ(d->window(Field::onboarding), nullptr);
}

TEST_F(AppDelegateTest, RetentionAtLaunchDeletesWhatTheSettingsSayAndLogsIt)
{
    struct Case {
        qint64 days;
        qint64 otpHours;
        int remaining;
        const char* logged;
    };
    // Each row starts from the same three seeded rows. A day count of zero or below logs
    // "Retention period is 0" and deletes nothing by age, and 30 days deletes nothing. One hour of
    // code retention removes the 5-hour-old code, so row {1, 1} leaves 1 of 3.
    const Case cases[] = {
        { 0, 0, 3, "Retention period is 0" },
        { -5, 0, 3, "Retention period is 0" },
        { 1, 0, 2, "1d period, 1 notifications deleted" },
        { 30, 0, 3, "30d period, 0 notifications deleted" },
        { 0, 1, 2, "Retention period is 0" },
        { 1, 1, 1, "1d period, 1 notifications deleted" },
    };
    // One delegate serves all rows. Before each direct call to applyRetentionAtLaunch, the store
    // and log are emptied and the archive reseeded.
    auto d = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.days << " days, " << c.otpHours << " hours");
        CofraStore::shared().deleteAll();
        DiagnosticsStore::shared().setEntries({});
        seedArchive();
        PreferencesStore::shared().setRetentionDays(c.days);
        PreferencesStore::shared().setOtpRetentionHours(c.otpHours);
        d->applyRetentionAtLaunch();
        EXPECT_EQ(CofraStore::shared().count(), c.remaining);
        const auto entries = DiagnosticsStore::shared().entries();
        // Deleting codes adds no entry of its own, so each row yields a single info line.
        ASSERT_EQ(entries.size(), 1) << "exactly one entry, none for the one-time codes";
        EXPECT_EQ(entries[0].category, DiagnosticEntry::Category::system);
        EXPECT_EQ(entries[0].level, DiagnosticEntry::Level::info);
        EXPECT_TRUE(entries[0].message.contains(QLatin1String(c.logged))) << entries[0].message.toStdString();
    }
}

// The two settings that delete are read strictly at launch: only a whole number is a period.
// Anything else (another program's text, a bool, a fraction, null, a list) counts as absent and
// deletes nothing, with one warning naming the key.
TEST_F(AppDelegateTest, RetentionAtLaunchDeletesOnlyForWholeNumbers)
{
    struct Case {
        QJsonValue stored;
        bool deletes;
    };
    // Only the last two rows are whole numbers; the string "1" and 1.5 are rejected although they
    // look like 1.
    const Case cases[] = {
        { QJsonValue(true), false },
        { QJsonValue(QStringLiteral("1 month")), false },
        { QJsonValue(QStringLiteral("1")), false },
        { QJsonValue(1.5), false },
        { QJsonValue(QJsonValue::Null), false },
        { QJsonValue(QJsonArray {}), false },
        { QJsonValue(QJsonObject {}), false },
        { QJsonValue(1), true },
        { QJsonValue(1.0), true },
    };
    // "Lunch" is 10 days old, "Sign-in" a code 5 hours old: a period of 1 deletes either.
    struct Setting {
        const char* key;
        const char* deleted;
    };
    // Each deleting key is paired with the seeded row a period of 1 would remove, and tried with
    // every stored value.
    for (const Setting setting : { Setting { "retentionDays", "Lunch" }, Setting { "otpRetentionHours", "Sign-in" } }) {
        for (const Case& c : cases) {
            // The value is written inside a one-element array and the brackets are cut off. For
            // example, true gives {"hasAcceptedEULA": true, "retentionDays": true}.
            const QByteArray text = "{\"hasAcceptedEULA\": true, \"" + QByteArray(setting.key)
                + "\": " + QJsonDocument(QJsonArray { c.stored }).toJson(QJsonDocument::Compact).mid(1).chopped(1) + "}";
            SCOPED_TRACE(text.toStdString());
            // A new launch: the settings file as another program left it, an archive of three rows.
            resetAllShared();
            SetUp();
            CofraStore::shared().deleteAll();
            seedArchive();
            // The settings file is written after seeding. The shared state is then reset once
            // more, so the delegate below reads the file as it would at a new launch.
            ASSERT_TRUE(bctest::writeFile(UserDefaults::standardPath(), text));
            resetAllShared();
            SetUp();

            auto d = make();
            d->applicationDidFinishLaunching();
            QStringList titles;
            for (const CapturedNotification& n : CofraStore::shared().fetch(10))
                titles << n.title;
            // The named row survives exactly when the value is rejected, and only that row goes
            // when the value is accepted.
            EXPECT_EQ(titles.contains(QLatin1String(setting.deleted)), !c.deletes) << titles.join(", ").toStdString();
            EXPECT_EQ(titles.size(), c.deletes ? 2 : 3);
            QStringList warnings;
            for (const DiagnosticEntry& e : systemEntries())
                if (e.level == DiagnosticEntry::Level::warning)
                    warnings << e.message;
            if (c.deletes) {
                EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
            } else {
                // A rejected value gives one warning naming the key; an accepted one gives none.
                ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
                EXPECT_TRUE(warnings[0].contains(QLatin1String(setting.key))) << warnings[0].toStdString();
            }
            // The delegate is destroyed before the next case resets the shared state.
            d.reset();
        }
    }
}

TEST_F(AppDelegateTest, AcceptedLaunchPurgesThenStartsCapture)
{
    accept();
    seedArchive();
    PreferencesStore::shared().setRetentionDays(1);
    auto d = make();
    d->applicationDidFinishLaunching();
    // With the agreement already accepted, retention and capture run inside
    // applicationDidFinishLaunching. No onboarding appears, even after the 400 ms delay.
    EXPECT_EQ(CofraStore::shared().count(), 2);
    EXPECT_TRUE(d->listener().isStarted());
    EXPECT_EQ(d->window(Field::onboarding), nullptr);
    clock.advance(400);
    EXPECT_EQ(d->window(Field::onboarding), nullptr);
}

TEST_F(AppDelegateTest, WithoutAccessibilityTheFlowAsksAndOpensTheAccessibilityPage)
{
    accept();
    ax->trusted = false;
    auto d = make();
    d->applicationDidFinishLaunching();
    // An untrusted launch requests trust once and opens the guide as a modeless window on its
    // third page (index 2).
    EXPECT_EQ(ax->trustRequests, 1);
    auto* view = qobject_cast<OnboardingView*>(d->window(Field::onboarding));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isModal());
    EXPECT_EQ(view->currentPage(), 2);
    // While untrusted, the flow offers neither the login prompt nor Full Disk Access, even after 2
    // s.
    clock.advance(2000);
    EXPECT_EQ(d->window(Field::launchPrompt), nullptr);
    EXPECT_EQ(d->window(Field::permission), nullptr);

    // Granting it on that page reruns the flow from the page's own check.
    ax->trusted = true;
    // The page sees the grant within a second, and the rerun flow shows the login prompt 600 ms
    // later.
    clock.advance(1000);
    EXPECT_TRUE(view->axGranted());
    clock.advance(600);
    EXPECT_NE(d->window(Field::launchPrompt), nullptr);
}

TEST_F(AppDelegateTest, TheFlowOffersThePromptAfter600msAndFullDiskAccessAfter300ms)
{
    accept();
    auto d = make();
    d->applicationDidFinishLaunching();
    // Full Disk Access appears at 300 ms. The prompt follows 300 ms later, 600 ms after launch,
    // with the app's title and a width of 440.
    clock.advance(299);
    EXPECT_EQ(d->window(Field::permission), nullptr);
    clock.advance(1);
    auto* fda = qobject_cast<FullDiskAccessView*>(d->window(Field::permission));
    ASSERT_NE(fda, nullptr);
    EXPECT_TRUE(fda->isVisible());
    EXPECT_EQ(d->window(Field::launchPrompt), nullptr);
    clock.advance(299);
    EXPECT_EQ(d->window(Field::launchPrompt), nullptr);
    clock.advance(1);
    QWidget* prompt = d->window(Field::launchPrompt);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Brindlecast"));
    EXPECT_EQ(prompt->width(), 440);

    // Held windows are not offered again.
    d->runPermissionFlow();
    clock.advance(1000);
    EXPECT_EQ(d->window(Field::permission), fda);
    EXPECT_EQ(d->window(Field::launchPrompt), prompt);
}

TEST_F(AppDelegateTest, TheFlowOffersNothingTheUserAlreadyHasOrDeclined)
{
    struct Case {
        const char* name;
        bool enabled, suppressed, readable, skipped;
        bool prompt, fda;
    };
    // Each row runs the flow on its own. An enabled or suppressed login item hides the prompt, and
    // a readable database or a stored fdaSkipped hides Full Disk Access.
    const Case cases[] = {
        { "login item enabled", true, false, false, false, false, true },
        { "prompt suppressed", false, true, false, false, false, true },
        { "database readable", false, false, true, false, true, false },
        { "Full Disk Access skipped", false, false, false, true, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agent.service->setStatus(c.enabled ? LoginItemService::Status::enabled : LoginItemService::Status::notRegistered);
        PreferencesStore::shared().setLaunchLoginPromptSuppressed(c.suppressed);
        // The database file is removed first, so it is readable only in the row that makes it so.
        QFile::remove(paths::usernotedDatabase());
        if (c.readable)
            bctest::makeSystemDatabaseReadable();
        UserDefaults::standard().setBool(QStringLiteral("fdaSkipped"), c.skipped);
        auto d = make();
        d->runPermissionFlow();
        clock.advance(1000);
        EXPECT_EQ(d->window(Field::launchPrompt) != nullptr, c.prompt);
        EXPECT_EQ(d->window(Field::permission) != nullptr, c.fda);
    }
}

TEST_F(AppDelegateTest, PromptButtonsRegisterPostponeOrSuppress)
{
    {
        // Each button is tried with a fresh delegate in its own scope.
        auto d = make();
        d->showLaunchAtLoginPrompt();
        auto* prompt = qobject_cast<LaunchAtLoginPromptView*>(d->window(Field::launchPrompt));
        ASSERT_NE(prompt, nullptr);
        prompt->enableButton()->click();
        EXPECT_EQ(agent.service->registerCalls(), 1);
        // The agent's first log line records the registration.
        EXPECT_EQ(agent.lines->value(0), QStringLiteral("[LaunchAgent] Registered with SMAppService"));
        EXPECT_EQ(d->window(Field::launchPrompt), nullptr);
    }
    {
        auto d = make();
        d->showLaunchAtLoginPrompt();
        qobject_cast<LaunchAtLoginPromptView*>(d->window(Field::launchPrompt))->dontAskButton()->click();
        EXPECT_TRUE(PreferencesStore::shared().launchLoginPromptSuppressed());
        EXPECT_EQ(d->window(Field::launchPrompt), nullptr);
    }
    {
        // Not now: the flow ends before Full Disk Access for the rest of the run.
        PreferencesStore::shared().setLaunchLoginPromptSuppressed(false);
        agent.service->setStatus(LoginItemService::Status::notRegistered);
        auto d = make();
        d->showLaunchAtLoginPrompt();
        qobject_cast<LaunchAtLoginPromptView*>(d->window(Field::launchPrompt))->notNowButton()->click();
        // Not now sets a mark for this run, and a later flow then shows neither window.
        EXPECT_TRUE(d->launchAtLoginPromptDismissedThisSession());
        EXPECT_EQ(d->window(Field::launchPrompt), nullptr);
        d->runPermissionFlow();
        clock.advance(1000);
        EXPECT_EQ(d->window(Field::launchPrompt), nullptr);
        EXPECT_EQ(d->window(Field::permission), nullptr);
    }
}

TEST_F(AppDelegateTest, FullDiskAccessWindowNoticesTheGrantByItself)
{
    accept();
    auto d = make();
    d->showFullDiskAccessWindow();
    auto* fda = qobject_cast<FullDiskAccessView*>(d->window(Field::permission));
    ASSERT_NE(fda, nullptr);
    // Without a grant the window stays open through 3 s.
    clock.advance(3000);
    EXPECT_NE(d->window(Field::permission), nullptr);

    bctest::makeSystemDatabaseReadable();
    // Once the database is readable, the window closes itself within a second.
    clock.advance(1000);
    settle();
    EXPECT_EQ(d->window(Field::permission), nullptr);
    // The rerun flow ends at the readability test: no new window.
    clock.advance(1000);
    EXPECT_EQ(d->window(Field::permission), nullptr);
}

TEST_F(AppDelegateTest, SkippingFullDiskAccessPersistsAndOffersThePromptAgain)
{
    auto d = make();
    d->showLaunchAtLoginPrompt();
    // The prompt is dismissed for this run first, yet skipping Full Disk Access shows it again 600
    // ms later.
    qobject_cast<LaunchAtLoginPromptView*>(d->window(Field::launchPrompt))->notNowButton()->click();

    d->showFullDiskAccessWindow();
    qobject_cast<FullDiskAccessView*>(d->window(Field::permission))->skipButton()->click();
    settle();
    EXPECT_EQ(d->window(Field::permission), nullptr);
    // Skipping stores fdaSkipped and sets the per-run mark.
    EXPECT_TRUE(UserDefaults::standard().boolean(QStringLiteral("fdaSkipped")));
    EXPECT_TRUE(d->fdaPromptDismissedThisSession());
    clock.advance(599);
    EXPECT_EQ(d->window(Field::launchPrompt), nullptr);
    clock.advance(1);
    EXPECT_NE(d->window(Field::launchPrompt), nullptr);

    // The menu's item offers it again and clears both marks.
    MenuBarController menu(d->listener(), UserDefaults::standard(), false);
    menu.openFullDiskAccess();
    EXPECT_FALSE(UserDefaults::standard().boolean(QStringLiteral("fdaSkipped")));
    EXPECT_FALSE(d->fdaPromptDismissedThisSession());
    EXPECT_NE(d->window(Field::permission), nullptr);
}

TEST_F(AppDelegateTest, ArchiveWindowAndActivationFromAnotherCopy)
{
    accept();
    bctest::makeSystemDatabaseReadable();
    agent.service->setStatus(LoginItemService::Status::enabled);
    auto d = make();
    d->applicationDidFinishLaunching();
    // Three captured notifications show as " 3" in the menu title, leading space included.
    d->listener().setNotifications(QList<CapturedNotification>(3));
    settle();
    EXPECT_EQ(d->menuBarController()->title(), QStringLiteral(" 3"));

    // With no window open, another copy's launch shows the archive.
    d->activateFromAnotherInstance();
    EXPECT_TRUE(d->window(Field::main)->isVisible());
    EXPECT_EQ(d->menuBarController()->title(), QString());
    EXPECT_EQ(d->menuBarController()->lastSeenCount(), 3);

    // Preferences: built once, reused.
    d->showPreferences();
    QWidget* prefs = d->window(Field::preferences);
    ASSERT_NE(prefs, nullptr);
    // Closing preferences keeps the window, so the second request shows the same one.
    prefs->close();
    d->showPreferences();
    EXPECT_EQ(d->window(Field::preferences), prefs);
    EXPECT_TRUE(prefs->isVisible());

    // Privacy notice: new on each request, closed by its button.
    d->showPrivacyNotice();
    // A QPointer keeps the comparison well-defined even if the first notice is deleted when the
    // second is built.
    QPointer<QWidget> notice = d->window(Field::privacyNotice);
    ASSERT_TRUE(notice);
    d->showPrivacyNotice();
    EXPECT_NE(d->window(Field::privacyNotice), notice.data());
}

// A frame saved at the archive window's last close is restored only where it can be right: a
// size of at least the minimum that fits the screen the window opens on. Anything else is set
// aside with a log line, and the built size holds, itself within the screen.
TEST_F(AppDelegateTest, SavedArchiveWindowFrameIsRestoredOnlyWithinTheScreen)
{
    // The cases assume at least 760×450 of available screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GE(screen.width(), 760);
    ASSERT_GE(screen.height(), 450);
    // Counts system log lines about the window frame, one per rejected frame.
    const auto ignoredLines = [] {
        qsizetype n = 0;
        for (const DiagnosticEntry& e : systemEntries())
            n += e.message.contains(QLatin1String("window frame")) ? 1 : 0;
        return n;
    };
    const auto builtSize = [&] {
        auto d = make();
        d->applicationDidFinishLaunching();
        return d->window(Field::main)->size();
    };
    // This is the size the window gets with no saved frame, and every rejected case must fall back
    // to it.
    const QSize built = builtSize();
    struct Case {
        const char* frame;
        std::optional<QSize> restored;
    };
    // Frames read as x y width height. A whole-number size of at least 720×400 that fits the
    // screen is kept, even when the position lies off-screen. Fractions, nan, negatives, oversized
    // sizes or missing fields keep the built size.
    const Case cases[] = {
        { "10 20 760 450", QSize(760, 450) },
        { "-30000 -30000 760 450", QSize(760, 450) }, // off every screen: the window is centred
        { "90000 0 720 400", QSize(720, 400) },
        { "0 0 100000 100000", std::nullopt },
        { "0 0 40000 40000", std::nullopt },
        { "0 0 760 40000", std::nullopt },
        { "0 0 -760 -450", std::nullopt },
        { "0 0 700 300", std::nullopt }, // below the minimum
        { "0 0 nan nan", std::nullopt },
        { "0 0 760.5 450", std::nullopt },
        { "0 0 1e9 450", std::nullopt },
        { "0 0 99999999999999999999 450", std::nullopt },
        { "x y 760 450", std::nullopt },
        { "0 0 760", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        UserDefaults::standard().setString(QStringLiteral("NSWindow Frame MainWindow"), QString::fromLatin1(c.frame));
        const qsizetype linesBefore = ignoredLines();
        auto d = make();
        d->applicationDidFinishLaunching();
        QWidget* main = d->window(Field::main);
        ASSERT_NE(main, nullptr);
        const QRect g = main->geometry();
        EXPECT_TRUE(screen.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
        EXPECT_GE(g.width(), 720);
        EXPECT_GE(g.height(), 400);
        const QSize want = c.restored.value_or(built);
        EXPECT_EQ(g.size(), want) << g.width() << "x" << g.height() << ", not " << want.width() << "x" << want.height();
        // Exactly one log line per rejected frame, none for a restored one.
        EXPECT_EQ(ignoredLines() - linesBefore, c.restored ? 0 : 1);
        if (c.restored) {
            // Shown and painted at that size.
            main->show();
            EXPECT_FALSE(main->grab().isNull());
            main->close();
        }
    }
}

TEST(Appearance, AppliesWithoutADelegate)
{
    // No delegate exists here, so applyAppearance is called statically. Dark and light install
    // their palettes, and an unknown value falls back to system mode with the palette from auto
    // restored.
    ASSERT_EQ(AppDelegate::current(), nullptr);
    AppDelegate::applyAppearance(QStringLiteral("auto"));
    const QPalette startup = QApplication::palette();
    AppDelegate::applyAppearance(QStringLiteral("dark"));
    EXPECT_TRUE(Appearance::isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Appearance::darkPalette().color(QPalette::Window));
    AppDelegate::applyAppearance(QStringLiteral("light"));
    EXPECT_FALSE(Appearance::isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Appearance::lightPalette().color(QPalette::Window));
    AppDelegate::applyAppearance(QStringLiteral("something else"));
    EXPECT_EQ(Appearance::current(), Appearance::Mode::system);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), startup.color(QPalette::Window));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), startup.color(QPalette::Highlight));
}

} // namespace
