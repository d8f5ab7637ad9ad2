// Where the archive list stands while the user reads it: the pointer moving over it, clicks,
// selection, reveals and new rows leave it in place; a new search, filter, sort or grouping
// starts again from the top. Long lists, far past the first screen, driven with the wheel.

#include "ArchiveViewHarness.h"

#include "archive/GroupingControl.h"
#include "archive/NotificationRowDelegate.h"
#include "archive/SearchField.h"
#include "archive/SelectionBar.h"
#include "ui/PlainButton.h"

#include <QComboBox>
#include <QLineEdit>

using namespace bc;
using namespace bctest;
using Kind = ArchiveViewItem::Kind;

namespace {

class ListPositionTest : public ArchiveWindowTest {
protected:
    // Wheels down until the entry at the reading point lies at least `rowsDown` entries deep.
    void wheelDownPast(int rowsDown)
    {
        wheelUntil(list(), readingPoint(), [&] { return entryUnder(readingPoint()) >= rowsDown; });
        ASSERT_GE(entryUnder(readingPoint()), rowsDown);
        settle();
    }
    // The pointer wanders over a few rows around the reading point, as a hand on the mouse does.
    void wanderAround(QPoint p)
    {
        for (int dy : { 0, 30, 80, -40, -90, 10, 0 })
            mouseMove(list()->viewport(), p + QPoint(dy / 3, dy));
        idle();
    }
    QUuid idAt(int row) { return adapter()->entry(row).notif.id; }
    // Whether every row of the list has its height measured, not guessed.
    bool everyRowMeasured()
    {
        for (const ArchiveViewItem& e : adapter()->entries())
            if (!list()->rowDelegate()->hasExactHeight(e))
                return false;
        return true;
    }
};

} // namespace

TEST_F(ListPositionTest, MovingThePointerDeepInTheListLeavesItWhereItIs)
{
    loadGeneratedRows(700);
    wheelDownPast(300);
    QScrollBar* bar = list()->verticalScrollBar();
    const int value = bar->value();
    const QPoint p = readingPoint();
    const int row = entryUnder(p);

    wanderAround(p);
    EXPECT_EQ(bar->value(), value) << "the pointer moved the list";
    EXPECT_EQ(entryUnder(p), row);

    // The click lands on the row under the pointer.
    mouseMove(list()->viewport(), p);
    mouseClick(list()->viewport(), p);
    idle();
    EXPECT_EQ(bar->value(), value);
    ASSERT_TRUE(model().focusedNotifId().has_value());
    EXPECT_EQ(*model().focusedNotifId(), idAt(row));
    EXPECT_EQ(entryUnder(p), row);
}

TEST_F(ListPositionTest, SelectingRowsInSelectionModeKeepsThemUnderThePointer)
{
    loadGeneratedRows(700);
    view->trashButton()->click();
    settle();
    wheelDownPast(400);
    QScrollBar* bar = list()->verticalScrollBar();
    const int value = bar->value();
    const QPoint p = readingPoint();
    const int first = entryUnder(p);
    mouseMove(list()->viewport(), p);
    mouseClick(list()->viewport(), p);
    idle();
    EXPECT_TRUE(model().isSelected(idAt(first)));
    EXPECT_EQ(bar->value(), value) << "selecting a row moved the list";

    const QPoint below = list()->entryRect(first + 1).center();
    wanderAround(below);
    mouseClick(list()->viewport(), below);
    idle();
    EXPECT_TRUE(model().isSelected(idAt(first + 1)));
    EXPECT_EQ(bar->value(), value);
    EXPECT_EQ(entryUnder(p), first);

    // Selecting everything and nothing repaints the rows where they are.
    view->selectionBar()->selectAllButton()->click();
    idle();
    EXPECT_EQ(bar->value(), value);
    view->selectionBar()->selectAllButton()->click();
    idle();
    EXPECT_EQ(bar->value(), value);
}

TEST_F(ListPositionTest, RevealingAMaskedRowDeepInTheListKeepsItInPlace)
{
    loadGeneratedRows(700);
    wheelDownPast(300);
    // A row of the private app in full view, a notch of the wheel further down when needed.
    int masked = -1;
    for (int notch = 0; notch < 20 && masked < 0; ++notch) {
        for (int r = entryUnder(QPoint(20, 1)); r >= 0 && r < adapter()->rowCount() && masked < 0; ++r) {
            if (!list()->viewport()->rect().contains(list()->entryRect(r)))
                continue;
            if (adapter()->entry(r).kind == Kind::Row && adapter()->isMasked(adapter()->entry(r).notif))
                masked = r;
        }
        if (masked < 0)
            wheel(list()->viewport(), readingPoint(), -1);
    }
    ASSERT_GE(masked, 0);
    QScrollBar* bar = list()->verticalScrollBar();
    const int value = bar->value();
    const QRect before = list()->entryRect(masked);
    ASSERT_TRUE(list()->viewport()->rect().contains(before.center()));

    wanderAround(before.center());
    mouseClick(list()->viewport(), before.center());
    idle();
    EXPECT_FALSE(adapter()->isMasked(adapter()->entry(masked).notif)) << "the click reveals the row";
    EXPECT_EQ(bar->value(), value) << "the reveal moved the list";
    EXPECT_EQ(list()->entryRect(masked), before) << "the revealed row changed its place or height";
}

TEST_F(ListPositionTest, LoadOlderCanBeReachedAndClickedWithThePointer)
{
    loadGeneratedRows(500);
    ASSERT_EQ(model().loadedCount(), 526);
    // Add more than the page holds, so the button is offered again.
    bcfixture::fillStore(store(), bcfixture::generatedPage(300, now.addDays(-9), 60));
    view->actions().refreshTotalCount();
    waitForLayout();
    ASSERT_EQ(adapter()->entries().last().kind, Kind::LoadOlder);

    QScrollBar* bar = list()->verticalScrollBar();
    wheelUntil(list(), readingPoint(), [&] { return bar->value() == bar->maximum() && bar->maximum() > 0; }, -10);
    ASSERT_EQ(bar->value(), bar->maximum());
    const int loadRow = int(adapter()->entries().size()) - 1;
    const QPoint button = list()->rowDelegate()->loadOlderButtonRect(list()->entryRect(loadRow)).center().toPoint();
    wanderAround(button);
    mouseMove(list()->viewport(), button);
    mouseClick(list()->viewport(), button);
    waitUntilActionsDone();
    EXPECT_EQ(model().loadedCount(), 826);
}

TEST_F(ListPositionTest, NewRowsLeaveTheRowAtTheReadingPositionWhereItIs)
{
    loadGeneratedRows(700);
    wheelDownPast(300);
    const QPoint top(list()->viewport()->width() / 2, 1);
    const int row = entryUnder(top);
    const QUuid id = idAt(row);
    const int y = list()->entryRect(row).top();

    // A capture arrives and the page is read again: one more row at the top of the list.
    CapturedNotification fresh = rows.first();
    fresh.title = QStringLiteral("Fresh arrival");
    fresh.timestamp = QDateTime::currentDateTime();
    bcfixture::fillStore(store(), { fresh });
    view->actions().reloadPage();
    waitForLayout();
    idle();
    ASSERT_EQ(rowWithTitle(QStringLiteral("Fresh arrival")), 0);
    const int moved = view->rowOf(id);
    ASSERT_GE(moved, 0);
    EXPECT_EQ(moved, row + 1);
    EXPECT_EQ(list()->entryRect(moved).top(), y) << "the row being read moved";

    // Pinning the row under the pointer moves it to the top; the rows around stay.
    const QPoint p = readingPoint();
    const int pinRow = entryUnder(p);
    const QUuid above = idAt(pinRow - 1);
    const int aboveY = list()->entryRect(pinRow - 1).top();
    view->actions().togglePin(adapter()->entry(pinRow).notif);
    waitForLayout();
    idle();
    EXPECT_EQ(view->rowOf(id) >= 0 ? list()->entryRect(view->rowOf(id)).top() : -1, y);
    EXPECT_EQ(list()->entryRect(view->rowOf(above)).top(), aboveY);
}

TEST_F(ListPositionTest, ANewSearchFilterSortOrGroupingShowsTheTop)
{
    loadGeneratedRows(700);
    QScrollBar* bar = list()->verticalScrollBar();
    const auto scrollDeep = [&] {
        wheelUntil(list(), readingPoint(), [&] { return entryUnder(readingPoint()) >= 200; });
        ASSERT_GT(bar->value(), 0);
    };

    scrollDeep();
    view->searchField()->lineEdit()->setFocus();
    typeText(view->searchField()->lineEdit(), "notif");
    waitForLayout();
    EXPECT_EQ(bar->value(), 0) << "after a new search";
    EXPECT_EQ(entryUnder(QPoint(20, 2)), 0);

    scrollDeep();
    QComboBox* sort = view->sortPicker();
    sort->setFocus();
    key(sort, Qt::Key_Down);
    ASSERT_EQ(model().sortMode(), SortMode::oldest);
    waitForLayout();
    EXPECT_EQ(bar->value(), 0) << "after a new sort";

    scrollDeep();
    QComboBox* apps = view->appPicker();
    apps->setFocus();
    key(apps, Qt::Key_Down);
    ASSERT_NE(model().selectedApp(), ArchiveListModel::kAllApps);
    waitForLayout();
    EXPECT_EQ(bar->value(), 0) << "after a new app filter";
    key(apps, Qt::Key_Up);
    waitForLayout();

    scrollDeep();
    GroupingControl* grouping = view->groupingControl();
    mouseMove(grouping, grouping->segmentRect(GroupMode::date).center());
    mouseClick(grouping, grouping->segmentRect(GroupMode::date).center());
    ASSERT_EQ(model().groupMode(), GroupMode::date);
    waitForLayout();
    EXPECT_EQ(bar->value(), 0) << "after a new grouping";
}

TEST_F(ListPositionTest, EveryRowIsMeasuredInTheEndAfterEachChangeOfHeights)
{
    loadGeneratedRows(1200);
    EXPECT_TRUE(waitUntil([&] { return everyRowMeasured(); })) << "after loading";
    wheelDownPast(300);

    // A narrower window wraps the texts anew, selection mode narrows the text column, and the
    // privacy settings change which rows can be masked: each measures every row again.
    const int width = list()->rowDelegate()->layoutWidth();
    view->resize(760, 640);
    ASSERT_TRUE(waitUntil([&] { return list()->rowDelegate()->layoutWidth() < width; })) << "the rows take the new width";
    EXPECT_TRUE(waitUntil([&] { return everyRowMeasured(); })) << "after a new width";
    view->trashButton()->click();
    EXPECT_TRUE(waitUntil([&] { return everyRowMeasured(); })) << "in selection mode";
    view->selectionBar()->cancelButton()->click();
    EXPECT_TRUE(waitUntil([&] { return everyRowMeasured(); })) << "after selection mode";
    prefs().setPrivacyApps({});
    EXPECT_TRUE(waitUntil([&] { return everyRowMeasured(); })) << "after new privacy settings";
}
