/*
 * Tests for the archive window's actions. They cover deleting a row, an app, a day, a selection or
 * everything, and pinning, loading older rows, refreshing the total, copying and opening apps. For
 * each they check which window state is kept and which is reset. The fixture connects a real store
 * in a temporary directory to a notification listener, and the window state reads its pages from
 * that listener. ArchiveActions runs its store work off the main thread in the order it was asked
 * and publishes each resulting page on the main thread. Tests fill the store through insertSystem
 * or a second SQLite connection, call publish to act like a capture, and call finish to wait until
 * the actions are idle.
 */
#include "ArchiveTestUtil.h"
#include "archive/ArchiveActions.h"
#include "archive/ArchiveWindowState.h"
#include "archive/InlineBannerStrip.h"
#include "capture/NotificationListener.h"
#include "platform/L10n.h"
#include "platform/Time2001.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeWorkspace.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace archivetest;
using bc::ArchiveWindowState;
using bc::CapturedNotification;

namespace {

class ActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto ws = std::make_unique<bc::FakeWorkspace>();
        workspace = ws.get();
        bc::Workspace::setShared(std::move(ws));
    }

    // Stores a row as a database record (no duplicate window); minutes before the base time.
    void add(const QString& app, const QString& title, int minutesAgo)
    {
        // Rows count back from kBase, so a larger minutesAgo is older. The body is "body of " plus
        // the title, which the copy test relies on.
        auto n = notification().app(app).title(title).body(QStringLiteral("body of ") + title).at(kBase.addSecs(-60LL * minutesAgo)).build();
        // Each row takes the next value of the counter shared with addMany, so note ids never
        // repeat within a test.
        n.noteId = ++nextNoteId;
        ASSERT_TRUE(store.insertSystem(n));
    }
    // Many rows at once, in one transaction of a second connection (one commit, not hundreds).
    void addMany(const QString& app, int count, int fromMinutesAgo)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(store.dbPath()).constData(), &db), SQLITE_OK);
        // With a 30-second busy timeout this connection waits while the store's own connection
        // holds a lock, instead of failing at once.
        sqlite3_busy_timeout(db, 30000);
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
            "INSERT INTO notifications (system_note_id, bundle_id, app_name, title, body, timestamp)"
            " VALUES (?, ?, ?, ?, ?, ?);",
            -1, &st, nullptr);
        // Row i is titled app plus i and is fromMinutesAgo + i minutes before kBase, so "A0" is
        // the newest and the highest index is the oldest.
        for (int i = 0; i < count; ++i) {
            const QByteArray name = app.toUtf8();
            const QByteArray title = (app + QString::number(i)).toUtf8();
            const QByteArray body = "body of " + title;
            sqlite3_bind_int64(st, 1, ++nextNoteId);
            // SQLITE_TRANSIENT makes SQLite copy the text, because the byte arrays are destroyed
            // at the end of each iteration.
            sqlite3_bind_text(st, 2, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, title.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, body.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 6, bc::time2001::fromDateTime(kBase.addSecs(-60LL * (fromMinutesAgo + i))));
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
            // The reset lets the same statement be bound and stepped again for the next row.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // What the capture engine does after a capture: the newest 500 rows.
    void publish() { listener.publishFetched(listener.fetchPage()); }
    // The window's deletions work off the main thread; their page arrives a little later.
    void finish()
    {
        // The condition waits for the action queue to empty. processEvents then delivers the page
        // the last worker posted to the main thread.
        ASSERT_TRUE(bctest::waitUntil([&] { return !actions.isBusy(); }));
        QCoreApplication::processEvents();
    }
    // Titles are unique within each test, so the first match is the row.
    std::optional<CapturedNotification> onPage(const QString& title) const
    {
        for (const auto& n : model.page())
            if (n.title == title)
                return n;
        return std::nullopt;
    }

    // Days are local days: a zone far from UTC tells them apart from UTC days.
    bctest::ScopedTimeZone zone { "Asia/Kolkata" };
    QTemporaryDir dir;
    bc::UserDefaults defaults;
    // The clock runs an hour after kBase, so rows stored at kBase or earlier are in the past.
    bc::FakeClock clock { kBase.addSecs(3600) };
    bc::CofraStore store { dir.path() + "/cofra.db", defaults, clock };
    // The listener only needs the store here; its other services keep their defaults.
    bc::NotificationListener::Services listenerServices()
    {
        bc::NotificationListener::Services s;
        s.store = &store;
        return s;
    }
    bc::NotificationListener listener { listenerServices() };
    ArchiveWindowState model { listener };
    bc::InlineBannerStrip banner { clock };
    bc::ArchiveActions actions { model, store, banner, clock };
    bc::FakeWorkspace* workspace = nullptr;
    qint64 nextNoteId = 0;
};

} // namespace

// Reading the same rows twice gives the same uuid for each row, and the three rows get three
// distinct uuids. Selection and focus, which are kept by id, depend on this.
TEST_F(ActionsTest, StoredRowsKeepTheirIdsAcrossReads)
{
    addMany(QStringLiteral("A"), 3, 1);
    const auto first = store.fetch(10);
    const auto second = store.fetch(10);
    ASSERT_EQ(first.size(), 3);
    QSet<QUuid> ids;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first[i].id, second[i].id);
        ids.insert(first[i].id);
    }
    EXPECT_EQ(ids.size(), 3);
    // A value that was never stored still gets a fresh id each time.
    EXPECT_NE(CapturedNotification().id, CapturedNotification().id);
}

// A republish after a new capture must carry the selection, focus and preview over by id. The page
// grows from 5 to 6 rows.
TEST_F(ActionsTest, ACaptureMidSelectionKeepsSelectionFocusAndPreview)
{
    addMany(QStringLiteral("A"), 5, 10);
    publish();
    model.enterSelectionMode();
    model.toggleSelection(*onPage("A1"));
    model.toggleSelection(*onPage("A3"));
    model.handleSingleTap(*onPage("A2"));
    model.setShowPreview(true);
    // A new notification arrives and the engine republishes the page.
    add(QStringLiteral("B"), QStringLiteral("new"), 0);
    publish();
    EXPECT_EQ(model.loadedCount(), 6);
    EXPECT_TRUE(model.isSelected(onPage("A1")->id));
    EXPECT_TRUE(model.isSelected(onPage("A3")->id));
    ASSERT_TRUE(model.previewItem());
    EXPECT_EQ(model.previewItem()->title, QStringLiteral("A2"));
    // Selecting all and then toggling again clears the selection. Only the two rows toggled next
    // are selected, which the count of 4 remaining confirms.
    model.toggleSelectAll();
    model.toggleSelectAll();
    model.toggleSelection(*onPage("A1"));
    model.toggleSelection(*onPage("A3"));
    actions.deleteSelected();
    finish();
    // A finished deletion leaves selection mode and clears the selection.
    EXPECT_FALSE(model.selectionMode());
    EXPECT_TRUE(model.selectedIds().isEmpty());
    EXPECT_EQ(store.count(), 4);
    EXPECT_FALSE(onPage("A1"));
    EXPECT_FALSE(onPage("A3"));
    EXPECT_TRUE(onPage("new"));
}

// Deleting one row removes only that id from the selection. Focus, the app filter and the
// collapsed groups stay as they were.
TEST_F(ActionsTest, DeleteOneRowKeepsTheRest)
{
    addMany(QStringLiteral("A"), 3, 1);
    publish();
    model.setSelectedApp(QStringLiteral("A"));
    model.setCollapsedGroups({ QStringLiteral("A") });
    model.handleSingleTap(*onPage("A0"));
    model.toggleSelection(*onPage("A1"));
    model.toggleSelection(*onPage("A2"));
    actions.deleteNotification(*onPage("A1"));
    finish();
    EXPECT_EQ(store.count(), 2);
    EXPECT_FALSE(onPage("A1"));
    EXPECT_EQ(model.selectedIds(), QSet<QUuid> { onPage("A2")->id });
    EXPECT_EQ(model.focusedNotifId(), onPage("A0")->id);
    EXPECT_EQ(model.selectedApp(), QStringLiteral("A"));
    EXPECT_EQ(model.collapsedGroups(), QSet<QString> { QStringLiteral("A") });
}

// The app match is exact: 2 + 2 + 500 + 1 = 505 rows, and deleting "Mail" removes its 3 rows,
// including "old Mail", which is not on the page. 502 remain, and lower-case "mail" survives. The
// filter goes back to all apps, the app's group stops being collapsed, and the selection keeps
// only ids still present, so the random uuid and "Mail0" drop out.
TEST_F(ActionsTest, DeleteAnAppByExactNameAlsoOutsideThePage)
{
    addMany(QStringLiteral("Mail"), 2, 1);
    addMany(QStringLiteral("mail"), 2, 3);
    addMany(QStringLiteral("Other"), 500, 5);
    add(QStringLiteral("Mail"), QStringLiteral("old Mail"), 100000);
    publish();
    ASSERT_FALSE(onPage("old Mail"));
    model.setSelectedApp(QStringLiteral("Mail"));
    model.setCollapsedGroups({ QStringLiteral("Mail"), QStringLiteral("Other") });
    model.setSelectedIds({ onPage("Mail0")->id, onPage("Other0")->id, QUuid::createUuid() });
    actions.deleteAllFrom(QStringLiteral("Mail"));
    finish();
    EXPECT_EQ(store.count(), 502);
    EXPECT_EQ(store.countApp(QStringLiteral("Mail")), 0);
    EXPECT_EQ(store.countApp(QStringLiteral("mail")), 2);
    EXPECT_EQ(model.selectedApp(), ArchiveWindowState::kAllApps);
    EXPECT_EQ(model.collapsedGroups(), QSet<QString> { QStringLiteral("Other") });
    EXPECT_EQ(model.selectedIds(), QSet<QUuid> { onPage("Other0")->id });
    // The page kept its 500 rows, so the total is not read again until the window asks.
    EXPECT_EQ(model.cofraTotalCount(), 505);
    actions.refreshTotalCount();
    finish();
    EXPECT_EQ(model.cofraTotalCount(), 502);
}

// The capture is stored and shown after the deletion has read its page, yet publishing that page
// must not hide it.
TEST_F(ActionsTest, ACaptureShownWhileADeletionRunsStaysShown)
{
    add(QStringLiteral("Mail"), QStringLiteral("old mail"), 10);
    add(QStringLiteral("Other"), QStringLiteral("other"), 20);
    publish();
    actions.deleteAllFrom(QStringLiteral("Mail"));
    // The deletion has read its page; before it reaches the window, a capture is stored and shown.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    listener.captureAX(notification().app(QStringLiteral("Chat")).title(QStringLiteral("new")).body(QStringLiteral("hi")).at(kBase));
    ASSERT_TRUE(onPage("new"));
    finish();
    EXPECT_TRUE(onPage("new"));
    EXPECT_TRUE(onPage("other"));
    EXPECT_FALSE(onPage("old mail"));
}

TEST_F(ActionsTest, DeleteADayKeepsTheAppFilter)
{
    // The system zone is Kolkata here, so dayKey uses the same local day as the deletion.
    model.setTimeZone(QTimeZone::systemTimeZone());
    add(QStringLiteral("A"), QStringLiteral("today"), 0);
    add(QStringLiteral("A"), QStringLiteral("two days ago"), 2 * 24 * 60);
    publish();
    const QString day = model.dayKey(*onPage("two days ago"));
    model.setSelectedApp(QStringLiteral("A"));
    model.setCollapsedGroups({ day, QStringLiteral("x") });
    model.setSelectedIds({ onPage("today")->id, onPage("two days ago")->id });
    // The app filter stays. The deleted day's key leaves the collapsed groups while "x" stays, and
    // the selection keeps only "today".
    actions.deleteAllFromDate(day);
    finish();
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(model.selectedApp(), QStringLiteral("A"));
    EXPECT_EQ(model.collapsedGroups(), QSet<QString> { QStringLiteral("x") });
    EXPECT_EQ(model.selectedIds(), QSet<QUuid> { onPage("today")->id });
    // A key that does not parse as a day deletes nothing.
    actions.deleteAllFromDate(QStringLiteral("not a day"));
    finish();
    EXPECT_EQ(store.count(), 1);
}

// The rows sit on both sides of two local midnights. Only the two inside the day key's local day,
// from 00:01 to 23:30 Kolkata time, are deleted, although a UTC day would cut elsewhere.
TEST_F(ActionsTest, DeleteADayTakesTheLocalDayNotTheUtcOne)
{
    const auto local = [](int day, int h, int m) { return QDateTime(QDate(2026, 3, day), QTime(h, m)); };
    const struct {
        const char* title;
        QDateTime when;
    } rows[] = {
        { "before", local(6, 23, 59) }, { "first", local(7, 0, 1) }, { "last", local(7, 23, 30) }, { "after", local(8, 0, 30) },
    };
    for (const auto& r : rows) {
        auto n = notification().app(QStringLiteral("A")).title(QString::fromUtf8(r.title)).body(QStringLiteral("b")).at(r.when).build();
        n.noteId = ++nextNoteId;
        ASSERT_TRUE(store.insertSystem(n));
    }
    publish();
    ASSERT_EQ(model.dayKey(*onPage("last")), QStringLiteral("2026-03-07"));
    ASSERT_EQ(model.dayKey(*onPage("after")), QStringLiteral("2026-03-08"));
    actions.deleteAllFromDate(QStringLiteral("2026-03-07"));
    finish();
    EXPECT_TRUE(onPage("before"));
    EXPECT_FALSE(onPage("first"));
    EXPECT_FALSE(onPage("last"));
    EXPECT_TRUE(onPage("after"));
    EXPECT_EQ(store.count(), 2);
}

TEST_F(ActionsTest, DeleteAllResetsWhatItShould)
{
    addMany(QStringLiteral("A"), 3, 1);
    publish();
    actions.refreshTotalCount();
    // The load limit is raised on purpose, so the reset back to 500 can be seen.
    model.setLoadLimit(1500);
    model.enterSelectionMode();
    model.toggleSelection(*onPage("A0"));
    model.setSelectedApp(QStringLiteral("A"));
    model.setCollapsedGroups({ QStringLiteral("A") });
    model.setSearchText(QStringLiteral("a"));
    model.setGroupMode(bc::GroupMode::app);
    model.setSortMode(bc::SortMode::oldest);
    model.handleSingleTap(*onPage("A1"));
    const auto focus = model.focusedNotifId();
    // Deleting everything resets the page size, selection, app filter and collapsed groups. Search
    // text, grouping, sort order and focus are left untouched.
    actions.deleteAll();
    finish();
    EXPECT_TRUE(model.page().isEmpty());
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(model.loadLimit(), 500);
    EXPECT_FALSE(model.selectionMode());
    EXPECT_TRUE(model.selectedIds().isEmpty());
    EXPECT_EQ(model.selectedApp(), ArchiveWindowState::kAllApps);
    EXPECT_TRUE(model.collapsedGroups().isEmpty());
    EXPECT_EQ(model.searchText(), QStringLiteral("a"));
    EXPECT_EQ(model.groupMode(), bc::GroupMode::app);
    EXPECT_EQ(model.sortMode(), bc::SortMode::oldest);
    EXPECT_EQ(model.focusedNotifId(), focus);
    // The page's size changed, so the count was read again.
    EXPECT_EQ(model.cofraTotalCount(), 0);
    EXPECT_EQ(model.countLabel(), bc::L10n::format(QStringLiteral("toolbar.notifCount"), qint64(0)));
}

// The 700 rows exceed the 500-row page, so the label shows "500 of 700" until older rows are
// loaded.
TEST_F(ActionsTest, LoadOlderGrowsThePage)
{
    addMany(QStringLiteral("A"), 700, 1);
    publish();
    actions.refreshTotalCount();
    finish();
    EXPECT_TRUE(model.countIsTruncated());
    EXPECT_EQ(model.countLabel(), QStringLiteral("500 of 700 notifications"));
    // loadOlder raises the limit by 500 at once, before its worker runs. The page then holds all
    // 700 rows.
    actions.loadOlder();
    EXPECT_EQ(model.loadLimit(), 1000);
    finish();
    EXPECT_EQ(model.loadedCount(), 700);
    EXPECT_FALSE(model.countIsTruncated());
    EXPECT_EQ(model.countLabel(), QStringLiteral("700 notifications"));
    // A capture brings the page back to 500; the window's next change reads loadLimit again.
    publish();
    EXPECT_EQ(model.loadedCount(), 500);
    EXPECT_EQ(model.loadLimit(), 1000);
    actions.togglePin(model.page().at(0));
    finish();
    EXPECT_EQ(model.loadedCount(), 700);
}

// Of 501 rows, "A500" is the oldest and falls off the 500-row page.
TEST_F(ActionsTest, PinningKeepsAnOldRowInThePage)
{
    addMany(QStringLiteral("A"), 501, 1);
    publish();
    ASSERT_FALSE(onPage("A500"));
    ASSERT_TRUE(onPage("A499"));
    actions.togglePin(*onPage("A499"));
    finish();
    ASSERT_TRUE(onPage("A499"));
    EXPECT_TRUE(onPage("A499")->pinned);
    // A pinned row leads the page even though it is the oldest row shown.
    EXPECT_EQ(model.page().at(0).title, QStringLiteral("A499"));
    actions.togglePin(*onPage("A499"));
    finish();
    EXPECT_TRUE(onPage("A498"));
    EXPECT_TRUE(onPage("A499")); // still among the newest 500
    // Pinning and unpinning queue in order, so the row ends unpinned and the page is back to 500
    // rows.
    actions.togglePin(*onPage("A0"));
    actions.togglePin(*onPage("A0"));
    finish();
    EXPECT_EQ(model.loadedCount(), 500);
}

// The window's pin and deletions reach rows whose ids need more than 32 bits, and only them.
TEST_F(ActionsTest, PinAndDeleteReachRowsWithIdsAbove32Bits)
{
    // The two rows below are written straight into the table with ids of 2^32 + 1 and 2^32 + 2,
    // and timestamps 1 and 2 minutes before kBase in the store's time format.
    add(QStringLiteral("A"), QStringLiteral("row1"), 30); // id 1, where 2^32 + 1 cut to 32 bits lands
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(store.dbPath()).constData(), &db), SQLITE_OK);
        const QByteArray sql = "INSERT INTO notifications (id, bundle_id, app_name, title, body, timestamp) VALUES"
                               " (4294967297, 'A', 'A', 'far', 'b', "
            + QByteArray::number(bc::time2001::fromDateTime(kBase.addSecs(-60)), 'f', 3)
            + "), (4294967298, 'A', 'A', 'farther', 'b', "
            + QByteArray::number(bc::time2001::fromDateTime(kBase.addSecs(-120)), 'f', 3) + ");";
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_EQ(store.count(), 3);
    publish();
    ASSERT_TRUE(onPage("far"));
    ASSERT_EQ(onPage("far")->dbId, 4294967297LL);

    actions.togglePin(*onPage("far"));
    finish();
    // Pins are read from the store, not the page, so the check shows what was written.
    const auto pinned = [&] {
        QStringList out;
        for (const CapturedNotification& n : store.fetch(10))
            if (n.pinned)
                out << n.title;
        return out;
    };
    EXPECT_EQ(pinned(), QStringList { "far" });

    actions.deleteNotification(*onPage("far"));
    finish();
    EXPECT_FALSE(onPage("far"));
    EXPECT_TRUE(onPage("row1"));
    model.enterSelectionMode();
    model.toggleSelection(*onPage("farther"));
    actions.deleteSelected();
    finish();
    QStringList left;
    // Sorting makes the check independent of the store's order.
    for (const CapturedNotification& n : store.fetch(10))
        left << n.title;
    left.sort();
    EXPECT_EQ(left, QStringList { "row1" });
}

// The title and body are joined by a newline when both are non-empty, and either is used alone
// otherwise. A title of only whitespace still counts. When both are empty the clipboard is left
// alone, which the "before" text reveals. Markup is copied as plain text.
TEST_F(ActionsTest, CopyJoinsNonEmptyTitleAndBody)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const struct {
        const char* title;
        const char* body;
        const char* expected; // nullptr: clipboard unchanged
    } cases[] = {
        { "Title", "Body", "Title\nBody" },
        { "", "Body", "Body" },
        { "Title", "", "Title" },
        { " ", "", " " },
        { "", "", nullptr },
        { "<b>bold</b>", "line 1\nline 2", "<b>bold</b>\nline 1\nline 2" },
    };
    for (const auto& c : cases) {
        clipboard->setText(QStringLiteral("before"));
        actions.copyNotification(notification().app("A").title(QString::fromUtf8(c.title)).body(QString::fromUtf8(c.body)).at(kBase));
        EXPECT_EQ(clipboard->text(), c.expected ? QString::fromUtf8(c.expected) : QStringLiteral("before")) << c.title;
    }
    // The copy shortcut acts on the focused row only.
    add(QStringLiteral("A"), QStringLiteral("focused"), 1);
    publish();
    clipboard->setText(QStringLiteral("before"));
    // No row has focus yet, so the shortcut leaves the clipboard unchanged.
    actions.copyFocusedNotification();
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
    model.handleSingleTap(*onPage("focused"));
    actions.copyFocusedNotification();
    EXPECT_EQ(clipboard->text(), QStringLiteral("focused\nbody of focused"));
}

TEST_F(ActionsTest, OpeningAnAppShowsTheBannerForTheOutcome)
{
    workspace->setInstalledApps({
        { QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack"), {}, {} },
        { QStringLiteral("net.whatsapp.WhatsApp"), QStringLiteral("WhatsApp"), {}, {} },
    });
    const auto slack = notification().app("Slack", "com.tinyspeck.slackmacgap").title("t").body("b").at(kBase).build();
    const auto whatsapp = notification().app("WhatsApp", "net.whatsapp.WhatsApp").title("t").body("b").at(kBase).build();
    const auto missing = notification().app("Ghost", "com.example.ghost").title("t").body("b").at(kBase).build();

    // A double tap in selection mode neither focuses the row nor opens anything.
    model.enterSelectionMode();
    actions.handleDoubleTap(slack);
    EXPECT_FALSE(model.focusedNotifId());
    EXPECT_TRUE(workspace->openedLinks().isEmpty());
    model.exitSelectionMode();

    // Outside selection mode a double tap focuses the row, opens its link and shows the deep-link
    // banner.
    actions.handleDoubleTap(slack);
    EXPECT_EQ(model.focusedNotifId(), slack.id);
    ASSERT_TRUE(banner.banner());
    EXPECT_EQ(*banner.banner(), bc::InlineBanner::deepLinkOpened(QStringLiteral("Slack")));

    banner.dismiss();
    // An app that opens without a link shows no banner.
    EXPECT_EQ(actions.openInApp(whatsapp), bc::AppLauncher::OpenResult::appOpened);
    EXPECT_FALSE(banner.banner());
    EXPECT_EQ(model.focusedNotifId(), slack.id); // the menu's open item leaves the focus

    // When the app is not found, a warning banner is shown.
    EXPECT_EQ(actions.openInApp(missing), bc::AppLauncher::OpenResult::notFound);
    ASSERT_TRUE(banner.banner());
    EXPECT_EQ(banner.banner()->style, bc::InlineBanner::Style::warning);
}

TEST_F(ActionsTest, DeletionsLeaveTheMainThreadAndPublishTheirPageWhenDone)
{
    // With the system zone, dayKey of "A0" names the day that the expected count of 0 says all
    // five rows share.
    model.setTimeZone(QTimeZone::systemTimeZone());
    const struct {
        const char* name;
        std::function<void()> run;
        int remaining;
    } cases[] = {
        { "app", [&] { actions.deleteAllFrom(QStringLiteral("A")); }, 2 },
        { "day", [&] { actions.deleteAllFromDate(model.dayKey(*onPage("A0"))); }, 0 },
        { "selection", [&] { model.enterSelectionMode(); model.toggleSelection(*onPage("A1")); actions.deleteSelected(); }, 4 },
        { "all", [&] { actions.deleteAll(); }, 0 },
    };
    for (const auto& c : cases) {
        // This store call runs directly, so each case starts from an empty store.
        store.deleteAll();
        addMany(QStringLiteral("A"), 3, 10);
        addMany(QStringLiteral("B"), 2, 20);
        publish();
        ASSERT_EQ(model.loadedCount(), 5);
        c.run();
        // The call returns at once; the page is published on the main thread when the store is done.
        EXPECT_TRUE(actions.isBusy()) << c.name;
        EXPECT_EQ(model.loadedCount(), 5) << c.name;
        finish();
        EXPECT_FALSE(actions.isBusy()) << c.name;
        EXPECT_EQ(store.count(), c.remaining) << c.name;
        EXPECT_EQ(model.loadedCount(), c.remaining) << c.name;
        EXPECT_EQ(model.cofraTotalCount(), c.remaining) << c.name;
        EXPECT_FALSE(model.selectionMode()) << c.name;
    }
}

// Three changes are queued. Deleting A leaves 4 rows and deleting B leaves 2, and the pin of C0
// runs last, so its page shows the two C rows with C0 pinned.
TEST_F(ActionsTest, DeletionsRunInTheOrderTheyWereAsked)
{
    addMany(QStringLiteral("A"), 3, 10);
    addMany(QStringLiteral("B"), 2, 20);
    addMany(QStringLiteral("C"), 2, 30);
    publish();
    actions.deleteAllFrom(QStringLiteral("A"));
    actions.deleteAllFrom(QStringLiteral("B"));
    // A pin asked in between waits for the deletions before it, so its page is the newest.
    actions.togglePin(*onPage("C0"));
    finish();
    EXPECT_EQ(store.count(), 2);
    ASSERT_EQ(model.loadedCount(), 2);
    EXPECT_TRUE(onPage("C0")->pinned);
}

TEST_F(ActionsTest, PinDeleteLoadOlderAndTheCountLeaveTheMainThread)
{
    // Each case starts with 700 rows, a page of 500 and a total forced to 0, so applied() is false
    // until that case's worker publishes.
    const struct {
        const char* name;
        std::function<void()> run;
        std::function<bool()> applied;
    } cases[] = {
        { "pin", [&] { actions.togglePin(*onPage("A10")); }, [&] { return onPage("A10")->pinned; } },
        { "delete", [&] { actions.deleteNotification(*onPage("A10")); }, [&] { return !onPage("A10"); } },
        { "load older", [&] { actions.loadOlder(); }, [&] { return model.loadedCount() == 700; } },
        { "count", [&] { actions.refreshTotalCount(); }, [&] { return model.cofraTotalCount() == 700; } },
    };
    for (const auto& c : cases) {
        store.deleteAll();
        addMany(QStringLiteral("A"), 700, 1);
        model.setLoadLimit(ArchiveWindowState::kPageSize);
        publish();
        model.setCofraTotalCount(0);
        c.run();
        // The call returns at once; what it reads is shown on the main thread when the worker is done.
        EXPECT_TRUE(actions.isBusy()) << c.name;
        EXPECT_FALSE(c.applied()) << c.name;
        finish();
        EXPECT_TRUE(c.applied()) << c.name;
    }
}

// Four changes are queued before any page arrives, and each publishes one page in order. The pin
// of A10 gives 500 rows led by A10. The delete of A10 gives 500 rows led by A0. Loading older
// gives 699 rows, and the pin of A20 leads the 699 rows with A20.
TEST_F(ActionsTest, ChangesAskedInQuickSuccessionArePublishedInTheirOrder)
{
    addMany(QStringLiteral("A"), 700, 1);
    publish();
    struct Shown {
        int rows;
        QString first;
        bool hasA10;
    };
    QList<Shown> shown;
    // The receiver lives on the main thread, so the lambda runs there each time a page is
    // published.
    const auto watch = QObject::connect(&listener, &bc::NotificationListener::notificationsChanged, &listener, [&] {
        shown.append({ model.loadedCount(), model.page().value(0).title, onPage("A10").has_value() });
    });
    const CapturedNotification a10 = *onPage("A10");
    const CapturedNotification a20 = *onPage("A20");
    // Pin a row, delete it from its menu before the pinned page arrives, load older rows, pin another.
    actions.togglePin(a10);
    actions.deleteNotification(a10);
    actions.loadOlder();
    EXPECT_EQ(model.loadLimit(), 1000);
    actions.togglePin(a20);
    EXPECT_TRUE(shown.isEmpty());
    finish();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].first, QStringLiteral("A10"));
    EXPECT_TRUE(shown[0].hasA10);
    EXPECT_EQ(shown[0].rows, 500);
    EXPECT_EQ(shown[1].first, QStringLiteral("A0"));
    EXPECT_FALSE(shown[1].hasA10);
    EXPECT_EQ(shown[1].rows, 500);
    EXPECT_EQ(shown[2].rows, 699);
    EXPECT_EQ(shown[2].first, QStringLiteral("A0"));
    EXPECT_EQ(shown[3].rows, 699);
    EXPECT_EQ(shown[3].first, QStringLiteral("A20"));
    EXPECT_EQ(store.count(), 699);
    EXPECT_EQ(model.cofraTotalCount(), 699);
    QObject::disconnect(watch);

    // The page size follows the changes in the order they were asked.
    actions.deleteAll();
    actions.loadOlder();
    finish();
    EXPECT_EQ(model.loadLimit(), 1000);
    actions.loadOlder();
    actions.deleteAll();
    finish();
    EXPECT_EQ(model.loadLimit(), 500);
}

TEST_F(ActionsTest, RowsPreparedOffTheMainThreadFollowTheWindowsZone)
{
    // 23:30 UTC on 6 March is 7 March in Kolkata and still 6 March in New York.
    auto n = notification().app(QStringLiteral("A")).title(QStringLiteral("Late Évening")).body(QStringLiteral("b"))
                 .at(QDateTime(QDate(2026, 3, 6), QTime(23, 30), QTimeZone::utc())).build();
    n.noteId = ++nextNoteId;
    ASSERT_TRUE(store.insertSystem(n));
    publish();
    ASSERT_EQ(model.availableDates(), QStringList { QStringLiteral("2026-03-07") });
    // The worker reads the page while the zone is still Kolkata. After the zone changes, the
    // published rows must be grouped by New York days, which puts the row on the previous day.
    actions.togglePin(*onPage("Late Évening"));
    // The window's zone changes while the worker reads the page for the old one.
    model.setTimeZone(QTimeZone("America/New_York"));
    finish();
    ASSERT_TRUE(onPage("Late Évening")->pinned);
    EXPECT_EQ(model.availableDates(), QStringList { QStringLiteral("2026-03-06") });
    // The search matches "Late Évening" without regard to case, including the accented letter.
    model.setSearchText(QStringLiteral("late é"));
    EXPECT_EQ(model.filteredCount(), 1);
    EXPECT_EQ(model.availableApps(), QStringList { QStringLiteral("A") });
}

// A deletion of the selection that fails on one of its rows deletes none of them, and the page
// read after it shows every row still there.
TEST_F(ActionsTest, DeleteSelectedDeletesAllOrNothing)
{
    addMany(QStringLiteral("A"), 10, 1);
    publish();
    model.enterSelectionMode();
    for (const char* title : { "A2", "A3", "A4", "A5", "A6", "A7" })
        model.toggleSelection(*onPage(title));
    // Another connection makes the deletion of one row in the middle of the selection fail.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(store.dbPath()).constData(), &db), SQLITE_OK);
    // The trigger uses A5's database id, so only that row's delete aborts.
    const QByteArray trigger = "CREATE TRIGGER refuse BEFORE DELETE ON notifications WHEN OLD.id = "
        + QByteArray::number(onPage("A5")->dbId) + " BEGIN SELECT RAISE(ABORT, 'refused'); END;";
    ASSERT_EQ(sqlite3_exec(db, trigger.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    actions.deleteSelected();
    finish();
    // One refused row rolls back the whole deletion: all 10 rows stay in the store and on the
    // page.
    EXPECT_EQ(store.count(), 10);
    for (const char* title : { "A2", "A3", "A4", "A5", "A6", "A7" })
        EXPECT_TRUE(onPage(title)) << title;
    EXPECT_EQ(model.loadedCount(), 10);

    // Without the refusal the same selection goes as a whole.
    ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER refuse;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // The selection is built again before the second attempt.
    model.enterSelectionMode();
    for (const char* title : { "A2", "A3", "A4", "A5", "A6", "A7" })
        model.toggleSelection(*onPage(title));
    actions.deleteSelected();
    finish();
    EXPECT_EQ(store.count(), 4);
    for (const char* title : { "A2", "A3", "A4", "A5", "A6", "A7" })
        EXPECT_FALSE(onPage(title)) << title;
}

// Changes asked just before the window goes (the program quits) are made before it is gone,
// also those that wait behind a change still running.
TEST_F(ActionsTest, ChangesQueuedWhenTheWindowGoesAreKept)
{
    addMany(QStringLiteral("Bulk"), 3000, 10);
    add(QStringLiteral("A"), QStringLiteral("to pin"), 1);
    add(QStringLiteral("A"), QStringLiteral("to delete"), 2);
    add(QStringLiteral("A"), QStringLiteral("to keep"), 3);
    publish();
    const CapturedNotification toPin = *onPage("to pin");
    const CapturedNotification toDelete = *onPage("to delete");
    {
        bc::ArchiveActions leaving { model, store, banner, clock };
        leaving.deleteAllFrom(QStringLiteral("Bulk"));
        leaving.togglePin(toPin);
        leaving.deleteNotification(toDelete);
        EXPECT_TRUE(leaving.isBusy());
    }
    // A second store on the same file shows what reached the database after the actions object
    // went away.
    bc::CofraStore reopened { dir.path() + "/cofra.db", defaults, clock };
    QStringList left;
    QStringList pinned;
    for (const CapturedNotification& n : reopened.fetch(10)) {
        left << n.title;
        if (n.pinned)
            pinned << n.title;
    }
    EXPECT_EQ(left, (QStringList { "to pin", "to keep" }));
    EXPECT_EQ(pinned, QStringList { "to pin" });
}
