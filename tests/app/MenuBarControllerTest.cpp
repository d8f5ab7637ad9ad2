// The tray item's badge and menu, built without a system tray.

#include "AppFakes.h"
#include "app/AppDelegate.h"
#include "app/MenuBarController.h"
#include "capture/NotificationListener.h"
#include "platform/L10n.h"
#include "platform/LoginItemService.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "support/TestUtil.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeUpdater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <gtest/gtest.h>

using namespace bc;

namespace {

// Replaces the listener's list with n default-built notifications, then processes events so the
// change reaches the controller before the test reads its title.
void publish(NotificationListener& listener, int n)
{
    listener.setNotifications(QList<CapturedNotification>(n));
    QCoreApplication::processEvents();
}

// One menu entry as the tests compare it: its text, its shortcut and whether it is a separator.
struct Item {
    QString text;
    QString shortcut;
    bool separator = false;
};

// Shortcuts are taken as portable text, so expected strings such as Ctrl+O read the same on every
// platform.
QList<Item> items(QMenu* menu)
{
    QList<Item> out;
    for (QAction* a : menu->actions())
        out.append({ a->text(), a->shortcut().toString(QKeySequence::PortableText), a->isSeparator() });
    return out;
}

TEST(MenuBarBadge, TitleForCounts)
{
    // A count of zero or less shows no badge, 1 to 99 show the number after a space, and 100 or
    // more are capped at 99+.
    const std::pair<qint64, const char*> cases[] = { { -3, "" }, { 0, "" }, { 1, " 1" }, { 99, " 99" }, { 100, " 99+" },
        { 5000, " 99+" } };
    for (const auto& [count, title] : cases)
        EXPECT_EQ(MenuBarController::badgeTitle(count), QString::fromLatin1(title)) << count;
}

TEST(MenuBarBadge, FollowsTheListAgainstAPersistedBaseline)
{
    NotificationListener listener;
    // The controller reads and writes its baseline in the standard defaults, which both blocks
    // below share.
    UserDefaults& defaults = UserDefaults::standard();
    {
        MenuBarController menu(listener, defaults, false);
        EXPECT_EQ(menu.title(), QString());
        publish(listener, 7);
        EXPECT_EQ(menu.title(), QStringLiteral(" 7"));
        // markSeen stores the current count, 7, as the baseline, so the badge empties.
        menu.markSeen();
        EXPECT_EQ(menu.title(), QString());
        EXPECT_EQ(defaults.integer(QStringLiteral("menuBarLastSeenCount")), 7);
        publish(listener, 9);
        // 9 minus the baseline of 7 gives 2.
        EXPECT_EQ(menu.title(), QStringLiteral(" 2"));
        publish(listener, 4); // shorter than at the last opening: no badge
        EXPECT_EQ(menu.title(), QString());
    }
    // After a restart the stored baseline still counts; the badge is set at creation.
    NotificationListener later;
    // 150 against the stored baseline of 7 gives 143, which is capped at 99+ already in the
    // constructor.
    later.setNotifications(QList<CapturedNotification>(150));
    MenuBarController menu(later, defaults, false);
    EXPECT_EQ(menu.title(), QStringLiteral(" 99+"));
}

class MenuTest : public testing::Test {
protected:
    // A trusted fake accessibility service, a fake login-item agent, the fake clock and updater,
    // no tray icon and a terminate callback that does nothing: the delegate runs without touching
    // the system or ending the process.
    void SetUp() override
    {
        bctest::installAccessibility(true);
        agent = bctest::installFakeAgent();
        AppDelegate::Options o;
        o.clock = &clock;
        auto up = std::make_unique<FakeUpdater>();
        updater = up.get();
        o.updater = std::move(up);
        o.createTrayIcon = false;
        o.terminate = [] {};
        delegate = std::make_unique<AppDelegate>(std::move(o));
    }
    // Diagnostics windows are top-level and outlive the controller that opened them; closing them
    // keeps the count in the diagnostics test free of windows from earlier tests.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle() == QLatin1String("Brindlecast Diagnostics"))
                w->close();
        QCoreApplication::processEvents();
    }

    FakeClock clock;
    bctest::FakeAgent agent;
    FakeUpdater* updater = nullptr;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(MenuTest, ItemsInOrderWithShortcutsAndChecks)
{
    MenuBarController controller(delegate->listener(), UserDefaults::standard(), false);
    std::unique_ptr<QMenu> menu(controller.buildMenu());
    auto t = [](const char* key) { return L10n::text(QString::fromLatin1(key)); };
    // Separators are matched only by their flag; their text and shortcut are not compared.
    const QList<Item> want = {
        { "Brindlecast", "" }, { "", "", true },
        { t("menu.openCofra"), "Ctrl+O" }, { t("menu.help.title"), "Ctrl+?" }, { t("menu.welcome.title"), "" },
        { t("menu.preferences.title"), "Ctrl+," }, { "", "", true },
        { t("menu.launchAtLogin"), "" }, { t("menu.fullDiskAccess"), "" }, { "", "", true },
        { t("menu.checkForUpdates"), "" }, { "", "", true },
        { t("menu.quit"), "Ctrl+Q" },
    };
    const QList<Item> got = items(menu.get());
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].separator, want[i].separator) << i;
        if (!want[i].separator) {
            EXPECT_EQ(got[i].text, want[i].text) << i;
            EXPECT_EQ(got[i].shortcut, want[i].shortcut) << i;
        }
    }
    // The first entry, the program's name, is a title that cannot be chosen.
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    // In this order, index 7 is the launch-at-login entry; the tests below rely on the same index.
    QAction* login = menu->actions()[7];
    EXPECT_TRUE(login->isCheckable());
    EXPECT_FALSE(login->isChecked());

    // Rebuilt on every opening: the check mark follows the status, the Full Disk Access item
    // leaves once the database is readable.
    agent.service->setStatus(LoginItemService::Status::enabled);
    // Creating the database file makes it count as readable, so the next build leaves out the Full
    // Disk Access entry.
    const QString db = paths::usernotedDatabase();
    QDir().mkpath(QFileInfo(db).absolutePath());
    QFile(db).open(QIODevice::WriteOnly);
    menu.reset(controller.buildMenu());
    // The check mark is taken from the service's status each time the menu is built.
    EXPECT_TRUE(menu->actions()[7]->isChecked());
    // One entry fewer; index 7 is still launch at login, because the removed item comes after it.
    EXPECT_EQ(menu->actions().size(), want.size() - 1);
    for (QAction* a : menu->actions())
        EXPECT_NE(a->text(), t("menu.fullDiskAccess"));
}

TEST_F(MenuTest, LaunchAtLoginToggleWritesAndRemovesTheAutostartEntry)
{
    QStringList lines;
    // Replaces the fake agent from SetUp with a manager over the real autostart service and
    // collects its printed lines here.
    LaunchAgentManager::setShared(std::make_unique<LaunchAgentManager>(
        std::make_unique<DesktopLoginItemService>(QStringLiteral("/opt/Brindle Cast/brindlecast")),
        [&lines](const QString& l) { lines.append(l); }));
    MenuBarController controller(delegate->listener(), UserDefaults::standard(), false);
    const QString entry = DesktopLoginItemService::entryPath();
    EXPECT_TRUE(entry.endsWith(QLatin1String("/autostart/com.kiv.Brindlecast.desktop")));

    auto loginAction = [&](QMenu* m) { return m->actions()[7]; };
    std::unique_ptr<QMenu> menu(controller.buildMenu());
    // Triggering the unchecked entry registers, which writes the entry file.
    loginAction(menu.get())->trigger();
    EXPECT_TRUE(QFile::exists(entry));
    EXPECT_EQ(lines.value(0), QStringLiteral("[LaunchAgent] Registered with SMAppService"));
    // A fresh menu is built to read the new check state, since the mark is set at build time.
    menu.reset(controller.buildMenu());
    EXPECT_TRUE(loginAction(menu.get())->isChecked());

    // Triggering the checked entry unregisters and deletes the file.
    loginAction(menu.get())->trigger();
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_EQ(lines.value(1), QStringLiteral("[LaunchAgent] Unregistered from SMAppService"));
    menu.reset(controller.buildMenu());
    EXPECT_FALSE(loginAction(menu.get())->isChecked());
}

TEST_F(MenuTest, ActionsReachTheDelegateAndTheUpdater)
{
    // The launch is finished before any menu action is used.
    delegate->applicationDidFinishLaunching();
    MenuBarController controller(delegate->listener(), UserDefaults::standard(), false);
    std::unique_ptr<QMenu> menu(controller.buildMenu());
    // Finds an action by its object name, which holds its localisation key, or gives null when
    // none matches.
    auto action = [&](const char* key) {
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(key))
                return a;
        return static_cast<QAction*>(nullptr);
    };
    action("menu.checkForUpdates")->trigger();
    // The update check reaches the fake updater once.
    EXPECT_EQ(updater->checkCalls, 1);
    action("menu.preferences.title")->trigger();
    EXPECT_TRUE(delegate->window(AppDelegate::WindowField::preferences)->isVisible());
    action("menu.welcome.title")->trigger();
    // The welcome action creates the onboarding window; only that the window exists is checked.
    EXPECT_NE(delegate->window(AppDelegate::WindowField::onboarding), nullptr);
    action("menu.openCofra")->trigger();
    EXPECT_TRUE(delegate->window(AppDelegate::WindowField::main)->isVisible());
}

TEST_F(MenuTest, AltOrMiddleClickOpensOneDiagnosticsWindow)
{
    MenuBarController controller(delegate->listener(), UserDefaults::standard(), false);
    const QString title = QStringLiteral("Brindlecast Diagnostics");
    // A plain left click opens no diagnostics window.
    controller.statusBarButtonClicked(Qt::NoModifier, Qt::LeftButton);
    EXPECT_EQ(bctest::visibleWindowTitled(title), nullptr);
    controller.statusBarButtonClicked(Qt::AltModifier, Qt::LeftButton);
    QWidget* diag = bctest::visibleWindowTitled(title);
    ASSERT_NE(diag, nullptr);
    // The window opens at a fixed 760 by 640.
    EXPECT_EQ(diag->size(), QSize(760, 640));
    // A middle click also opens diagnostics, but while one is open no second window is made.
    controller.statusBarButtonClicked(Qt::NoModifier, Qt::MiddleButton);
    int count = 0;
    // Counts every top-level window with that title, visible or not, so a hidden duplicate would
    // still be caught.
    for (QWidget* w : QApplication::topLevelWidgets())
        count += w->windowTitle() == title;
    EXPECT_EQ(count, 1);
}

} // namespace
