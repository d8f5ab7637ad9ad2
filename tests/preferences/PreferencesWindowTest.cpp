// The preferences window: its tabs, the resize on a tab change, the state it keeps between
// openings, the database size and the Permissions tab.

#include "PreferencesHarness.h"

#include "capture/AXObserver.h"
#include "capture/NotificationListener.h"
#include "platform/Paths.h"
#include "preferences/PermissionsTab.h"
#include "preferences/StorageTab.h"
#include "support/fakes/FakeAccessibility.h"
#include "support/fakes/FakeClock.h"
#include "ui/Ui.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

using namespace bc;
using namespace bctest;

// Each tab's raw value must round-trip through prefTabFromRaw, and its window height is its
// content height plus 53: General 480 gives 533, Storage 280 gives 333, Privacy 380 gives 433 and
// Permissions 260 gives 313.
TEST(PrefTab, CasesRawValuesAndHeights)
{
    struct Case {
        PrefTab tab;
        const char* raw;
        const char* symbol;
        int content;
    };
    const Case cases[] = {
        { PrefTab::general, "general", "gearshape", 480 },
        { PrefTab::storage, "storage", "cylinder", 280 },
        { PrefTab::privacy, "privacy", "lock.shield", 380 },
        { PrefTab::permissions, "permissions", "hand.raised.fill", 260 },
    };
    // The table assumes allPrefTabs lists exactly these four tabs in this order, since the loop
    // indexes both by position.
    ASSERT_EQ(allPrefTabs().size(), 4);
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(allPrefTabs().at(i), c.tab);
        EXPECT_EQ(rawValue(c.tab), QLatin1String(c.raw));
        EXPECT_EQ(prefTabFromRaw(QLatin1String(c.raw)), c.tab);
        EXPECT_EQ(icon(c.tab), QLatin1String(c.symbol));
        EXPECT_EQ(contentHeight(c.tab), c.content);
        EXPECT_EQ(windowHeight(c.tab), c.content + 53);
    }
    // Matching is exact: a capital letter, an empty string, an unknown name or a trailing space
    // each give no tab.
    for (const char* other : { "General", "", "about", "general " })
        EXPECT_FALSE(prefTabFromRaw(QLatin1String(other))) << other;
    EXPECT_EQ(title(PrefTab::general), L10n::text("prefs.tab.general"));
    // The Permissions title is a fixed English string, while General's comes from the localised
    // table.
    EXPECT_EQ(title(PrefTab::permissions), QStringLiteral("Permissions"));
}

TEST_F(PreferencesTest, OpensOnGeneralAndResizesWithTheTopEdgeFixed)
{
    PreferencesView& view = open();
    EXPECT_EQ(view.windowTitle(), L10n::text("prefs.window.title"));
    // The first opening is 480 by 500, not General's 533; a tab's own height is applied only by a
    // tab change.
    EXPECT_EQ(view.size(), QSize(480, 500));
    EXPECT_EQ(view.selectedTab(), PrefTab::general);
    EXPECT_TRUE(view.tabItem(PrefTab::general)->isSelected());
    EXPECT_TRUE(view.tabContent(PrefTab::general)->isVisible());
    // Kept to check that each resize moves only the bottom edge.
    const int top = view.geometry().top();

    selectTab(view, PrefTab::storage);
    EXPECT_EQ(view.selectedTab(), PrefTab::storage);
    EXPECT_TRUE(view.tabContent(PrefTab::storage)->isVisible());
    EXPECT_FALSE(view.tabContent(PrefTab::general)->isVisible());
    // Storage's 280 plus 53.
    EXPECT_EQ(view.height(), 333);
    EXPECT_EQ(view.width(), 480);
    EXPECT_EQ(view.geometry().top(), top);
    EXPECT_EQ(view.resizeAnimation()->duration(), 180);

    // The selected tab again: no resize starts.
    click(view.tabItem(PrefTab::storage));
    EXPECT_NE(view.resizeAnimation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(view.height(), 333);

    selectTab(view, PrefTab::general);
    // General's 480 plus 53: the bottom edge moved down by 200 while the top stayed where it was.
    EXPECT_EQ(view.height(), 533);
    EXPECT_EQ(view.geometry().top(), top);
    // The content area is the tab's own height under the bar and its divider.
    EXPECT_EQ(view.tabContent(PrefTab::general)->height(), 480);

    // Closed on Privacy and opened again: the same window, on Privacy, at Privacy's height.
    selectTab(view, PrefTab::privacy);
    // Closing keeps the window object, so open() hands back the same address with its selected tab
    // kept.
    view.close();
    PreferencesView& again = open();
    EXPECT_EQ(&again, &view);
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(again.selectedTab(), PrefTab::privacy);
    // Privacy's 380 plus 53.
    EXPECT_EQ(again.height(), 433);
}

// The window takes the tab's own height unless the desktop's fonts make the content taller; then
// it grows to hold it. Either way the permissions tab, with its note, does not scroll.
TEST_F(PreferencesTest, TheWindowHoldsTheTabsContentWhateverTheFonts)
{
    // Trusted, but no notification-centre process: the note shows.
    bc::FakeAccessibility desktop;
    desktop.setTrusted(true);
    FakeClock clock;
    // The listener gets the fake desktop and clock by address, so both must outlive it.
    NotificationListener::Services services;
    services.accessibility = &desktop;
    services.clock = &clock;
    NotificationListener listener(services);
    listener.startAXObserver();

    // Built directly rather than through open(), with the title that lets tab changes resize it.
    PreferencesView view(PreferencesStore::shared(), listener);
    view.setWindowTitle(L10n::text("prefs.window.title"));
    // Starts at General's 533 from the fixed table.
    view.resize(PreferencesView::kWidth, windowHeight(PrefTab::general));
    view.show();
    settle();
    selectTab(view, PrefTab::permissions);
    auto* tab = view.permissionsTab();
    ASSERT_FALSE(tab->sourceNote()->isHidden());
    // windowHeightFor may exceed the fixed 313 when the fonts make the content taller, and the
    // window takes its value either way.
    EXPECT_EQ(view.height(), view.windowHeightFor(PrefTab::permissions));
    EXPECT_GE(view.height(), windowHeight(PrefTab::permissions));
    EXPECT_FALSE(tab->scrollArea()->verticalScrollBar()->isVisible());
    // Lets the observer's scans finish before the listener and the fakes it points at are
    // destroyed.
    listener.axObserver().waitForScans();
}

TEST_F(PreferencesTest, WithoutAWindowOfThatTitleTheContentSwitchesButNothingResizes)
{
    NotificationListener listener;
    PreferencesView view(PreferencesStore::shared(), listener);
    // Any title other than the preferences title.
    view.setWindowTitle("Somewhere else");
    view.resize(480, 500);
    view.show();
    click(view.tabItem(PrefTab::permissions));
    EXPECT_EQ(view.selectedTab(), PrefTab::permissions);
    EXPECT_TRUE(view.tabContent(PrefTab::permissions)->isVisible());
    // 250 ms outlasts the 180 ms resize animation, so any resize that had started would be
    // finished by now.
    settle(250);
    EXPECT_EQ(view.height(), 500);
}

TEST_F(PreferencesTest, DatabaseSizeIsReadOffTheMainThreadAndShowsZeroForAMissingFile)
{
    NotificationListener listener;
    const QString path = CofraStore::shared().dbPath();
    // Rows make the file grow beyond its first pages.
    CapturedNotification n;
    n.appBundleId = "com.a";
    n.appName = "A";
    n.body = QString(3000, u'x');
    n.timestamp = QDateTime::currentDateTime();
    // 200 rows with 3000-character bodies, so the archive holds far more than its first pages.
    for (int i = 1; i <= 200; ++i) {
        n.noteId = i;
        CofraStore::shared().insertSystem(n);
    }
    CofraStore::shared().checkpoint();
    {
        PreferencesView view(PreferencesStore::shared(), listener);
        // "..." is the placeholder shown until the size has been read.
        EXPECT_EQ(view.cofraSize(), "...");
        view.show();
        // Not read during the show itself: the text arrives from the reading later.
        EXPECT_EQ(view.cofraSize(), "...");
        // Polls until the reading replaces the placeholder, and fails if it never does.
        ASSERT_TRUE(waitUntil([&] { return view.cofraSize() != "..."; }));
        // The file with its write-ahead log.
        EXPECT_EQ(view.cofraSize(), QLocale().formattedDataSize(QFileInfo(path).size() + QFileInfo(path + "-wal").size(),
            1, QLocale::DataSizeSIFormat));
        // The Storage tab's label shows the same text as the view's property.
        EXPECT_EQ(view.storageTab()->findChild<ui::Label*>("databaseSize")->text(), view.cofraSize());
    }
    // With the archive gone, a fresh view must still finish its reading.
    ASSERT_TRUE(QFile::remove(path));
    PreferencesView view(PreferencesStore::shared(), listener);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.cofraSize() != "..."; }));
    // A missing file counts as zero bytes, formatted the same way.
    EXPECT_EQ(view.cofraSize(), QLocale().formattedDataSize(0, 1, QLocale::DataSizeSIFormat));
}

TEST_F(PreferencesTest, PermissionsAreReadOnAppearanceOnSelectionAndByEachRecheckAlone)
{
    ax->trusted = false;
    PreferencesView& view = open();
    // Both permissions are read when the window appears, and both are off.
    EXPECT_FALSE(view.axEnabled());
    EXPECT_FALSE(view.fdaEnabled());
    selectTab(view, PrefTab::permissions);
    auto* tab = view.permissionsTab();
    using P = PermissionsTab::Permission;
    // An off permission shows the "Not enabled" badge and the cross symbol.
    EXPECT_EQ(tab->badge(P::accessibility)->text(), "Not enabled");
    EXPECT_EQ(tab->statusSymbol(P::accessibility)->symbol(), "xmark.circle.fill");

    // Granted while the window is open: nothing changes until asked.
    ax->trusted = true;
    makeSystemDatabaseReadable();
    // Time passes, but nothing re-reads the permissions on its own; only a re-check or a tab
    // selection does.
    settle(50);
    EXPECT_FALSE(view.axEnabled());
    click(tab->recheckButton(P::accessibility));
    EXPECT_TRUE(view.axEnabled());
    EXPECT_FALSE(view.fdaEnabled()) << "the Accessibility re-check reads only its own permission";
    EXPECT_EQ(tab->badge(P::accessibility)->text(), "Enabled");
    EXPECT_EQ(tab->statusSymbol(P::accessibility)->symbol(), "checkmark.circle.fill");
    // Full Disk Access keeps its old state until its own re-check.
    EXPECT_EQ(tab->badge(P::fullDiskAccess)->text(), "Not enabled");
    click(tab->recheckButton(P::fullDiskAccess));
    EXPECT_TRUE(view.fdaEnabled());
    EXPECT_EQ(tab->badge(P::fullDiskAccess)->text(), "Enabled");

    // Selecting the tab again reads both afresh.
    ax->trusted = false;
    QFile::remove(paths::usernotedDatabase());
    selectTab(view, PrefTab::general);
    // Leaving the tab reads nothing, so the stale true remains.
    EXPECT_TRUE(view.axEnabled());
    selectTab(view, PrefTab::permissions);
    // Returning to the tab reads both permissions, and now both are off.
    EXPECT_FALSE(view.axEnabled());
    EXPECT_FALSE(view.fdaEnabled());

    // A folder where the database should be is not a readable database.
    QDir().mkpath(paths::usernotedDatabase());
    click(tab->recheckButton(P::fullDiskAccess));
    EXPECT_FALSE(view.fdaEnabled());

    // Each settings button records its pane in click order, here Full Disk Access first.
    click(tab->settingsButton(P::fullDiskAccess));
    click(tab->settingsButton(P::accessibility));
    EXPECT_EQ(settings->panes, (QList<SystemSettings::Pane> { SystemSettings::Pane::fullDiskAccess, SystemSettings::Pane::accessibility }));
}

TEST_F(PreferencesTest, PermissionTextsStayEnglishAndTheFooterNamesBothButtons)
{
    PreferencesView& view = open();
    selectTab(view, PrefTab::permissions);
    // Every label text in the Permissions tab, in any order.
    QStringList texts;
    for (ui::Label* l : view.permissionsTab()->findChildren<ui::Label*>())
        texts << l->text();
    for (const char* literal : { "Accessibility", "Full Disk Access",
             "Required to capture notifications from Notification Center in real time.",
             "Enables recovery of past notifications from the system database.", "System Permissions" })
        EXPECT_TRUE(texts.contains(QString::fromUtf8(literal))) << literal;
    const QString footer = PermissionsTab::footerText();
    EXPECT_TRUE(texts.contains(footer));
    // Compares positions within the footer: "Open System Settings", in curly quotes, must come
    // before "Re-check".
    EXPECT_LT(footer.indexOf(QString::fromUtf8("\u201COpen System Settings\u201D")), footer.indexOf(QString::fromUtf8("\u201CRe-check\u201D")));
    EXPECT_EQ(view.permissionsTab()->recheckButton(PermissionsTab::Permission::accessibility)->text(), "Re-check");
}

// The Accessibility row shows what the capture engine found, not the trust alone: with trust
// but no notification-centre process to observe it says that no source was found.
TEST_F(PreferencesTest, AccessibilityRowShowsWhetherTheCaptureFoundANotificationCentre)
{
    // Three desktops: trusted without the process, trusted with it, and neither. Each gives its
    // own badge, symbol, tint and note.
    struct Case {
        const char* name;
        bool trusted;
        bool processRuns;
        QString badge;
        const char* symbol;
        ui::Tint tint;
        bool note;
    };
    const Case cases[] = {
        { "no source found", true, false, L10n::text(QStringLiteral("prefs.permissions.ax.noSource")),
            "exclamationmark.triangle.fill", ui::Tint::orange, true },
        { "a source found", true, true, QStringLiteral("Enabled"), "checkmark.circle.fill", ui::Tint::green, false },
        { "no trust, no source", false, false, QStringLiteral("Not enabled"), "xmark.circle.fill", ui::Tint::secondary,
            false },
    };
    using P = PermissionsTab::Permission;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ax->trusted = c.trusted;
        bc::FakeAccessibility desktop;
        desktop.setTrusted(c.trusted);
        // Registers the notification-centre process on the fake desktop, so the observer has
        // something to attach to.
        if (c.processRuns)
            desktop.addProcess(AXObserver::kNotificationCenterBundleId, 4242);
        FakeClock clock;
        NotificationListener::Services services;
        services.accessibility = &desktop;
        services.clock = &clock;
        NotificationListener listener(services);
        listener.startAXObserver();
        // The observer exists only with both trust and the process, which holds only in the second
        // case.
        ASSERT_EQ(listener.hasAXObserver(), c.trusted && c.processRuns);

        PreferencesView view(PreferencesStore::shared(), listener);
        // The Permissions tab is chosen before the window shows, so the window first appears on
        // it.
        view.setSelectedTab(PrefTab::permissions);
        view.show();
        settle();
        // Sized to the height the view computes for this tab under the current fonts.
        view.resize(PreferencesView::kWidth, view.windowHeightFor(PrefTab::permissions));
        settle();
        PermissionsTab* tab = view.permissionsTab();
        // The window's height for the tab holds the rows, the note and the footer: nothing to
        // scroll to, whatever the desktop's fonts.
        EXPECT_FALSE(tab->scrollArea()->verticalScrollBar()->isVisible())
            << "content " << tab->scrollArea()->widget()->sizeHint().height() << " in "
            << tab->scrollArea()->viewport()->height();
        EXPECT_EQ(view.axEnabled(), c.trusted) << "the trust check is read as before";
        EXPECT_EQ(tab->badge(P::accessibility)->text(), c.badge);
        EXPECT_EQ(tab->statusSymbol(P::accessibility)->symbol(), QLatin1String(c.symbol));
        EXPECT_EQ(tab->statusSymbol(P::accessibility)->tint(), c.tint);
        // The note shows only in the no-source case.
        EXPECT_EQ(!tab->sourceNote()->isHidden(), c.note);
        if (c.note) {
            EXPECT_EQ(tab->sourceNote()->text(), L10n::text(QStringLiteral("prefs.permissions.ax.noSource.note")));
        }

        // The process appears later: the row follows at the next re-check.
        if (c.trusted && !c.processRuns) {
            // The process appears, and the clock moves on by one retry delay so the observer
            // attaches on its retry.
            desktop.addProcess(AXObserver::kNotificationCenterBundleId, 4243);
            clock.advance(AXObserver::kRetryDelayMs);
            ASSERT_TRUE(listener.hasAXObserver());
            EXPECT_EQ(tab->badge(P::accessibility)->text(), c.badge) << "nothing changes until asked";
            click(tab->recheckButton(P::accessibility));
            // The re-check reads the observer again: the row turns to the green Enabled state and
            // the note hides.
            EXPECT_EQ(tab->badge(P::accessibility)->text(), "Enabled");
            EXPECT_EQ(tab->statusSymbol(P::accessibility)->symbol(), "checkmark.circle.fill");
            EXPECT_TRUE(tab->sourceNote()->isHidden());
        }
        // Lets pending scans finish before this iteration's listener and fakes go out of scope.
        listener.axObserver().waitForScans();
    }
}

// The footer speaks of this desktop; a settings button that can start nothing says so.
TEST_F(PreferencesTest, OpeningSettingsWithoutASettingsProgramSaysSo)
{
    PreferencesView& view = open();
    selectTab(view, PrefTab::permissions);
    auto* tab = view.permissionsTab();
    // The footer names no platform.
    EXPECT_FALSE(PermissionsTab::footerText().contains(QStringLiteral("macOS")));

    using P = PermissionsTab::Permission;
    // With a settings program that starts, the click only records its pane.
    click(tab->settingsButton(P::accessibility));
    EXPECT_EQ(alerts->shown.size(), 0) << "a settings program started: nothing to say";

    // From here on, no settings program can start, so each button must show exactly one alert.
    settings->canStart = false;
    for (const P p : { P::fullDiskAccess, P::accessibility }) {
        const qsizetype before = alerts->shown.size();
        click(tab->settingsButton(p));
        ASSERT_EQ(alerts->shown.size(), before + 1);
        const Alert& alert = alerts->shown.last().alert;
        EXPECT_EQ(alert.title, L10n::text(QStringLiteral("prefs.permissions.noSettings.title")));
        EXPECT_EQ(alert.message, L10n::text(QStringLiteral("prefs.permissions.noSettings.message")));
        EXPECT_FALSE(alert.message.startsWith(QStringLiteral("prefs."))) << "the text is in the English table";
        // Answers with the first button before the next click.
        EXPECT_TRUE(alerts->answer(0));
    }
    // Three panes: one from the first click and one from each click in the loop. A pane is
    // recorded even when nothing can start.
    EXPECT_EQ(settings->panes.size(), 3);
}
