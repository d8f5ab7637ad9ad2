/*
 * Checks the list side of ArchiveWindowState by pushing pages of notifications into a
 * NotificationListener and reading back the filtered rows, sort orders, day and app groups, count
 * labels, focus, keyboard handling, selection and the flat entry list. Each test starts from a
 * fresh fixture, so the listener, the model and the scoped time zone are rebuilt per test. The
 * model is built on the listener and reacts to every page set through it, and later setter calls
 * work on whatever filter, sort and group state earlier calls left behind.
 */
#include "ArchiveTestUtil.h"
#include "archive/ArchiveWindowState.h"
#include "capture/NotificationListener.h"
#include "platform/L10n.h"

#include <gtest/gtest.h>

using namespace archivetest;
using bc::ArchiveWindowState;
using bc::CapturedNotification;
using bc::GroupMode;
using bc::SortMode;

namespace {

// Reduces rows to their titles, so a whole filtered or grouped order can be compared in one
// expectation.
QStringList titles(const QList<CapturedNotification>& rows)
{
    QStringList out;
    for (const auto& n : rows)
        out.append(n.title);
    return out;
}

// Writes each group as "key:count", so both the order of the groups and their sizes are checked at
// once.
QStringList keys(const QList<bc::NotificationGroup>& groups)
{
    QStringList out;
    for (const auto& g : groups)
        out.append(g.key + u':' + QString::number(g.items.size()));
    return out;
}

class ListModelTest : public ::testing::Test {
protected:
    // The model reads its rows from the listener, so setting a page here is what every test uses
    // to load data.
    void setPage(const QList<CapturedNotification>& rows) { listener.setNotifications(rows); }
    // A page in the store's order: pinned first, then newest first.
    void setMailPage()
    {
        // Hello holds a precomposed é and Weekly an e plus combining acute, while rows 1 and 3
        // differ only in the case of their app name; the search and app-filter cases below depend
        // on these differences.
        setPage({
            notification().dbId(1).app("Mail").title("Invoice").body("Your e-mail receipt").at(kBase.addSecs(300)).pinned(),
            notification().dbId(2).app("Mail").title("Hello").body(QString::fromUtf8("Café au lait")).at(kBase.addSecs(240)),
            notification().dbId(3).app("mail").title("Weekly").body(QString::fromUtf8("cafe\u0301 meeting")).at(kBase.addSecs(180)),
            notification().dbId(4).app("Slack").title("Deploy").body("done").at(kBase.addSecs(120)),
            notification().dbId(5).app("Zoom").title("Call").body("starts-soon").at(kBase.addSecs(60)),
            notification().dbId(6).app("Messages").title("Hi there").at(kBase),
        });
    }

    // Days are local days: a zone far from UTC tells them apart from UTC days.
    bctest::ScopedTimeZone zone { "Asia/Kolkata" };
    // Declared after the zone and before the model, so the zone is already set while both are
    // built.
    bc::NotificationListener listener;
    ArchiveWindowState model { listener };
};

} // namespace

// The cases run on one model in sequence; each sets both the app and the search text, so no case
// depends on the one before it.
TEST_F(ListModelTest, FiltersByAppAndSearchText)
{
    setMailPage();
    const struct {
        const char* app;
        const char* search;
        QStringList expected;
    } cases[] = {
        { "All", "", { "Invoice", "Hello", "Weekly", "Deploy", "Call", "Hi there" } },
        // One space is text: only rows with a space somewhere.
        { "All", " ", { "Invoice", "Hello", "Weekly", "Hi there" } },
        // Case does not count: the app Mail, the app mail, and a body with e-mail.
        { "All", "MAIL", { "Invoice", "Hello", "Weekly" } },
        // Canonically equivalent spellings match; the accent itself counts.
        { "All", "CAFÉ", { "Hello", "Weekly" } },
        { "All", "cafe\u0301", { "Hello", "Weekly" } },
        { "All", "cafe", {} },
        { "All", "e\u0301 ", { "Hello", "Weekly" } },
        { "All", "zoom", { "Call" } },
        { "All", "nothing like it", {} },
        // The app filter is exact.
        { "Mail", "", { "Invoice", "Hello" } },
        { "mail", "", { "Weekly" } },
        { "MAIL", "", {} },
        { "Mail", "hello", { "Hello" } },
        { "Mail", "weekly", {} },
    };
    for (const auto& c : cases) {
        model.setSelectedApp(QString::fromUtf8(c.app));
        model.setSearchText(QString::fromUtf8(c.search));
        // filteredCount is checked against the same expected list, so it must always agree with
        // the rows returned.
        EXPECT_EQ(titles(model.filteredNotifications()), c.expected) << c.app << " / " << c.search;
        EXPECT_EQ(model.filteredCount(), c.expected.size());
    }
}

TEST_F(ListModelTest, AnAppNamedAllCannotBeSingledOut)
{
    // "All" is also the app value that turns the app filter off, so choosing it still lists both
    // rows.
    setPage({ notification().dbId(1).app("All").title("a").at(kBase), notification().dbId(2).app("Other").title("b").at(kBase.addSecs(-1)) });
    EXPECT_TRUE(model.availableApps().contains(QStringLiteral("All")));
    model.setSelectedApp(QStringLiteral("All"));
    EXPECT_EQ(model.filteredCount(), 2);
}

// The two pinned rows and the app names Mail and mail give equal keys under every sort, which
// shows whether ties keep page order.
TEST_F(ListModelTest, SortsAreStable)
{
    const QDateTime t = kBase;
    setPage({
        notification().dbId(1).app("Mail").title("pinned-same").at(t).pinned(),
        notification().dbId(2).app("mail").title("pinned-old").at(t.addDays(-30)).pinned(),
        notification().dbId(3).app("Zoom").title("same").at(t),
        notification().dbId(4).app("Mail").title("newer").at(t.addSecs(-10)),
        notification().dbId(5).app("mail").title("older").at(t.addSecs(-20)),
    });
    const struct {
        SortMode mode;
        QStringList expected;
    } cases[] = {
        // Equal times keep page order (pinned first); a pinned old row goes last.
        { SortMode::newest, { "pinned-same", "same", "newer", "older", "pinned-old" } },
        { SortMode::oldest, { "pinned-old", "older", "newer", "pinned-same", "same" } },
        // Mail and mail mix, in page order; Zoom after them.
        { SortMode::app, { "pinned-same", "pinned-old", "newer", "older", "same" } },
    };
    for (const auto& c : cases) {
        model.setSortMode(c.mode);
        EXPECT_EQ(titles(model.filteredNotifications()), c.expected) << bc::rawValue(c.mode).toStdString();
    }
    // Grouping by app is case-sensitive: Mail before Zoom before mail.
    EXPECT_EQ(keys(model.groupedByApp()), (QStringList { "Mail:2", "Zoom:1", "mail:2" }));
    // Available apps use the same case-sensitive order as the groups, not the mixed order of the
    // app sort.
    EXPECT_EQ(model.availableApps(), (QStringList { "Mail", "Zoom", "mail" }));
}

// A daylight-saving change must neither split a day nor merge two days; eight rows sit on both
// sides of midnight around each change.
TEST_F(ListModelTest, GroupsByLocalDayAcrossMidnightAndDaylightSaving)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    model.setTimeZone(berlin);
    const auto at = [&](int y, int m, int d, int h, int min, int s = 0) { return QDateTime(QDate(y, m, d), QTime(h, min, s), berlin); };
    // 2026-03-29 is 23 hours long in Berlin; 2026-10-25 is 25 hours long.
    const QDateTime firstTwoThirty = QDateTime::fromSecsSinceEpoch(at(2026, 10, 25, 0, 0).toSecsSinceEpoch() + 2.5 * 3600, berlin);
    const QDateTime secondTwoThirty = firstTwoThirty.addSecs(3600);
    ASSERT_EQ(secondTwoThirty.time(), QTime(2, 30));
    setPage({
        notification().dbId(1).app("A").title("oct-26 00:00").at(at(2026, 10, 26, 0, 0)),
        notification().dbId(2).app("A").title("oct-25 23:59:59").at(at(2026, 10, 25, 23, 59, 59)),
        notification().dbId(3).app("A").title("oct-25 second 02:30").at(secondTwoThirty),
        notification().dbId(4).app("A").title("oct-25 first 02:30").at(firstTwoThirty),
        notification().dbId(5).app("A").title("mar-30 00:30").at(at(2026, 3, 30, 0, 30)),
        notification().dbId(6).app("A").title("mar-29 23:30").at(at(2026, 3, 29, 23, 30)),
        notification().dbId(7).app("A").title("mar-29 00:00").at(at(2026, 3, 29, 0, 0)),
        notification().dbId(8).app("A").title("mar-28 23:59:59").at(at(2026, 3, 28, 23, 59, 59)),
    });
    // March 29 holds 00:00 and 23:30, and the day with two 02:30s holds three rows.
    EXPECT_EQ(keys(model.groupedByDate()),
        (QStringList { "2026-10-26:1", "2026-10-25:3", "2026-03-30:1", "2026-03-29:2", "2026-03-28:1" }));
    EXPECT_EQ(model.availableDates(), (QStringList { "2026-10-26", "2026-10-25", "2026-03-30", "2026-03-29", "2026-03-28" }));
    EXPECT_EQ(model.notificationsPerDay().value(QStringLiteral("2026-10-25")), 3);
    // Rows keep the filtered order inside a day, also under the oldest-first sort.
    model.setSortMode(SortMode::oldest);
    const auto groups = model.groupedByDate();
    ASSERT_EQ(groups.size(), 5);
    // Index 1 is still October 25, so day groups stay newest day first under the oldest-first
    // sort, while rows inside a day follow it.
    EXPECT_EQ(titles(groups.at(1).items), (QStringList { "oct-25 first 02:30", "oct-25 second 02:30", "oct-25 23:59:59" }));
    // The same moments seen from UTC fall on other days.
    model.setTimeZone(QTimeZone::utc());
    // Berlin is UTC+1 after the October change, so 23:59:59 on Oct 25 is 22:59:59 UTC and 00:00 on
    // Oct 26 is 23:00 UTC, both on Oct 25.
    EXPECT_EQ(model.dayKey(model.page().at(1)), QStringLiteral("2026-10-25"));
    EXPECT_EQ(model.dayKey(model.page().at(0)), QStringLiteral("2026-10-25"));
}

TEST_F(ListModelTest, CountLabelForms)
{
    // Two of the three rows are app A, so the filtered count in every label is 2.
    setPage({ notification().dbId(1).app("A").title("a").at(kBase), notification().dbId(2).app("B").title("b").at(kBase), notification().dbId(3).app("A").title("c").at(kBase) });
    model.setSelectedApp(QStringLiteral("A"));
    const struct {
        int total;
        QString expected;
    } cases[] = {
        { 3, bc::L10n::format(QStringLiteral("toolbar.notifCount"), qint64(2)) },
        { 0, bc::L10n::format(QStringLiteral("toolbar.notifCount"), qint64(2)) }, // a failed count
        { 1200, bc::L10n::format(QStringLiteral("toolbar.notifCount.truncated"), qint64(2), qint64(1200)) },
    };
    for (const auto& c : cases) {
        model.setCofraTotalCount(c.total);
        EXPECT_EQ(model.countLabel(), c.expected) << c.total;
    }
    // The last loop case leaves the total at 1200; this and the next check pin the English text of
    // both forms.
    EXPECT_EQ(model.countLabel(), QStringLiteral("2 of 1200 notifications"));
    model.setCofraTotalCount(3);
    EXPECT_EQ(model.countLabel(), QStringLiteral("2 notifications"));
}

TEST_F(ListModelTest, FocusFollowsTheFilter)
{
    setMailPage();
    const auto hello = model.page().at(1);
    // After two taps on the same row, that row is still the focused one.
    model.handleSingleTap(hello);
    model.handleSingleTap(hello);
    ASSERT_TRUE(model.focusedNotification());
    EXPECT_EQ(model.focusedNotification()->title, QStringLiteral("Hello"));
    model.setSearchText(QStringLiteral("zoom"));
    // A filtered-out row is not returned as focused, yet its id is kept and it comes back when the
    // filter clears.
    EXPECT_FALSE(model.focusedNotification());
    EXPECT_EQ(model.focusedNotifId(), hello.id);
    model.setSearchText({});
    EXPECT_TRUE(model.focusedNotification());
    // Drawn unfocused in selection mode, focus kept.
    model.enterSelectionMode();
    EXPECT_FALSE(model.isFocused(hello.id));
    EXPECT_EQ(model.focusedNotifId(), hello.id);
}

TEST_F(ListModelTest, SpaceAndEscape)
{
    setMailPage();
    // Returning false leaves the key to the search field; true means the model used it.
    EXPECT_FALSE(model.handleSpace(Qt::NoModifier)); // nothing focused: the space is typed
    model.handleSingleTap(model.page().at(0));
    for (auto mod : { Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier })
        EXPECT_FALSE(model.handleSpace(mod));
    // The keypad flag alone still counts as a plain space, while Shift, Control, Alt or Meta pass
    // the key on.
    EXPECT_TRUE(model.handleSpace(Qt::KeypadModifier));
    EXPECT_TRUE(model.showPreview());
    EXPECT_TRUE(model.previewItem());
    EXPECT_TRUE(model.handleSpace(Qt::NoModifier));
    EXPECT_FALSE(model.showPreview());
    model.setShowPreview(true);
    model.setSelectionMode(true);
    // In selection mode Escape is not taken, so focus and preview stay; outside it, one Escape
    // clears both.
    EXPECT_FALSE(model.handleEscape());
    model.setSelectionMode(false);
    EXPECT_TRUE(model.handleEscape());
    EXPECT_FALSE(model.focusedNotifId());
    EXPECT_FALSE(model.showPreview());
}

TEST_F(ListModelTest, SelectionOperationsOnlyGrowAndRespectTheFilter)
{
    setMailPage();
    model.enterSelectionMode();
    model.toggleSelection(model.page().at(3)); // Slack
    model.toggleSelection(model.page().at(4)); // Zoom
    model.selectAll(QStringLiteral("Mail"));
    // Slack and Zoom stay selected when Invoice and Hello are added: selecting all of an app adds
    // and never clears.
    EXPECT_EQ(model.selectedIds().size(), 4);
    // The range includes both ends; rows hidden by the search are not added.
    model.setSelectedIds({});
    model.setSearchText(QStringLiteral("e"));
    // Of the rows with an "e", Weekly at +180 s, Deploy at +120 s and Hi there at the base time
    // fall inside; Call at +60 s is in range but has no "e".
    model.selectRange(kBase, kBase.addSecs(180));
    QStringList picked;
    for (const auto& n : model.page())
        if (model.isSelected(n.id))
            picked.append(n.title);
    EXPECT_EQ(picked, (QStringList { "Weekly", "Deploy", "Hi there" }));
    model.setSearchText({});
    model.setSelectedIds({});
    // Every row of the mail page is expected to fall on local day 2026-03-07, so the whole page is
    // selected.
    model.selectAllOnDay(QStringLiteral("2026-03-07"));
    EXPECT_EQ(model.selectedIds().size(), model.loadedCount());
}

TEST_F(ListModelTest, ToggleSelectAllLooksAtTheListedRows)
{
    setMailPage();
    model.setSelectedApp(QStringLiteral("Mail"));
    model.toggleSelectAll();
    EXPECT_EQ(model.selectedIds().size(), 2);
    model.toggleSelectAll();
    EXPECT_TRUE(model.selectedIds().isEmpty());
    // As many stale ids as listed rows: not every listed row is selected, so the next press
    // selects the listed rows.
    model.setSelectedIds({ QUuid::createUuid(), QUuid::createUuid() });
    EXPECT_FALSE(model.allListedSelected());
    model.toggleSelectAll();
    // The press leaves exactly the two listed ids; the stale ones are not kept.
    EXPECT_EQ(model.selectedIds().size(), 2);
    EXPECT_TRUE(model.allListedSelected());
    model.toggleSelectAll();
    EXPECT_TRUE(model.selectedIds().isEmpty());
    // Group operations work on the group's items even when collapsed.
    const auto group = model.groupedByApp().at(0).items;
    model.setCollapsedGroups({ QStringLiteral("Mail") });
    model.selectAllInGroup(group);
    EXPECT_EQ(model.selectedIds().size(), 2);
    model.deselectAllInGroup(group);
    EXPECT_TRUE(model.selectedIds().isEmpty());
    // The second argument decides the result: true leaves Mail expanded, false leaves it
    // collapsed.
    model.toggleGroupCollapse(QStringLiteral("Mail"), true);
    EXPECT_TRUE(model.collapsedGroups().isEmpty());
    model.toggleGroupCollapse(QStringLiteral("Mail"), false);
    EXPECT_TRUE(model.isCollapsed(QStringLiteral("Mail")));
}

TEST_F(ListModelTest, ListStateAndSignals)
{
    // Before any page arrives the list reports waiting, not an empty result.
    EXPECT_EQ(model.listState(), ArchiveWindowState::ListState::waiting);
    int counts = 0;
    int list = 0;
    QObject::connect(&model, &ArchiveWindowState::loadedCountChanged, [&] { ++counts; });
    QObject::connect(&model, &ArchiveWindowState::listChanged, [&] { ++list; });
    setMailPage();
    EXPECT_EQ(counts, 1);
    EXPECT_EQ(model.listState(), ArchiveWindowState::ListState::list);
    model.setSearchText(QStringLiteral("no such text"));
    EXPECT_EQ(model.listState(), ArchiveWindowState::ListState::noResults);
    model.setSearchText(QStringLiteral("zoom"));
    // A page of the same size does not count as a change of size.
    setMailPage();
    EXPECT_EQ(counts, 1);
    // Every page set and search change emits listChanged, even where loadedCountChanged stays
    // silent.
    EXPECT_GE(list, 4);
}

TEST_F(ListModelTest, EntriesFollowTheGroupModeAndCollapsedGroups)
{
    setMailPage();
    // Invoice, Hello and Hi there contain an "i", and Weekly matches through its app name mail.
    model.setSearchText(QStringLiteral("i")); // leaves out Deploy and Call
    // Headers print as title, selected count over row count, and "+" when collapsed; rows print
    // their title and "*" when they show their own date.
    const auto shape = [&] {
        QStringList out;
        for (const auto& e : model.entries())
            out.append(e.kind == bc::ArchiveListEntry::Kind::header
                    ? QStringLiteral("[%1 %2/%3%4]").arg(e.title).arg(e.selectedCount).arg(e.count).arg(e.collapsed ? "+" : "")
                    : e.notif.title + (e.showDate ? "*" : ""));
        return out.join(u' ');
    };
    // Ungrouped, every row shows its date.
    EXPECT_EQ(shape(), QStringLiteral("Invoice* Hello* Weekly* Hi there*"));
    model.setGroupMode(GroupMode::app);
    model.toggleSelection(model.page().at(0));
    model.toggleGroupCollapse(QStringLiteral("Messages"), false);
    // A collapsed header still counts its row but lists none under it, and groups order
    // case-sensitively: Mail, Messages, mail.
    EXPECT_EQ(shape(), QStringLiteral("[Mail 1/2] Invoice* Hello* [Messages 0/1+] [mail 0/1] Weekly*"));
    const auto header = model.entries().at(0);
    EXPECT_EQ(header.bundleId, QStringLiteral("mail"));
    EXPECT_EQ(header.items.size(), 2);
    // Switching the grouping while the list is shown expands every group.
    model.setGroupMode(GroupMode::date);
    EXPECT_TRUE(model.collapsedGroups().isEmpty());
    model.setTimeZone(QTimeZone::utc());
    const QString title = model.dayTitle(QStringLiteral("2026-03-07"));
    // Under day grouping the header carries the day, so rows drop their date mark; the selection
    // of Invoice survives the mode switch.
    EXPECT_EQ(shape(), QStringLiteral("[%1 1/4] Invoice Hello Weekly Hi there").arg(title));
    // While an empty state is shown the collapsed groups stay.
    model.setCollapsedGroups({ QStringLiteral("2026-03-07") });
    model.setSearchText(QStringLiteral("no such text"));
    model.setGroupMode(GroupMode::none);
    // The group mode changes while the no-results state is shown, so the collapsed day is not
    // reset.
    EXPECT_EQ(model.collapsedGroups().size(), 1);
}

TEST_F(ListModelTest, DaysAreLocalDaysOfTheProcessZone)
{
    // 23:59:59 and 00:00:00 in Kolkata are 18:29:59 and 18:30:00 of one UTC day.
    const auto local = [](int day, int h, int m, int s) { return QDateTime(QDate(2026, 3, day), QTime(h, m, s)); };
    // QDateTime without a zone means the local time of the zone set by the fixture.
    setPage({ notification().dbId(1).app("A").title("next").at(local(8, 0, 0, 0)), notification().dbId(2).app("A").title("late").at(local(7, 23, 59, 59)) });
    EXPECT_EQ(keys(model.groupedByDate()), (QStringList { "2026-03-08:1", "2026-03-07:1" }));
    model.selectAllOnDay(QStringLiteral("2026-03-07"));
    ASSERT_EQ(model.selectedIds().size(), 1);
    // Only the later-listed row, late, is on March 7 in Kolkata, though both rows share one UTC
    // day.
    EXPECT_TRUE(model.isSelected(model.page().at(1).id));
}
