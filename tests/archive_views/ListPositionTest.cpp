// Where the archive list stands while the user reads it: the pointer moving over it, clicks,
// selection, reveals and new rows leave it in place; a new search, filter, sort or grouping
// starts again from the top. Long lists, far past the first screen, driven with the wheel.

#include "ArchiveViewHarness.h"

#include "archive/GroupingControl.h"
#include "archive/NotificationRowDelegate.h"
#include "archive/SearchField.h"
#include "archive/SelectionBar.h"
#include "ui/PlainButton.h"

#include <QClipboard>
#include <QComboBox>
#include <QStyleOptionSlider>
#include <QTest>
#include <QLineEdit>

using namespace bc;
using namespace bctest;
using Kind = ArchiveListEntry::Kind;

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
    // The listed row of the focused notification, -1 when nothing listed is focused.
    int focusedRow()
    {
        const auto id = model().focusedNotifId();
        return id ? view->rowOf(*id) : -1;
    }
    // A key pressed and released where the keyboard focus is, then the turns of the event loop
    // that follow it.
    void press(int k)
    {
        key(list(), k);
        settle();
    }
    int lastRow()
    {
        for (int r = adapter()->rowCount() - 1; r >= 0; --r)
            if (adapter()->entry(r).kind == Kind::row)
                return r;
        return -1;
    }
    bool inFullView(int row) { return list()->viewport()->rect().contains(list()->entryRect(row)); }
    // Clicks the first row at or below the point that shows its content (a masked row would take
    // the click to reveal itself); returns that row.
    int clickShownRowAt(QPoint p)
    {
        int row = entryUnder(p);
        while (row >= 0 && row < adapter()->rowCount()
            && (adapter()->entry(row).kind != Kind::row || adapter()->isMasked(adapter()->entry(row).notif)))
            ++row;
        const QPoint at = list()->entryRect(row).center();
        EXPECT_TRUE(list()->viewport()->rect().contains(at));
        mouseMove(list()->viewport(), at);
        mouseClick(list()->viewport(), at);
        idle();
        return row;
    }
    // Whether every row of the list has its height measured, not guessed.
    bool everyRowMeasured()
    {
        for (const ArchiveListEntry& e : adapter()->entries())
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
            if (adapter()->entry(r).kind == Kind::row && adapter()->isMasked(adapter()->entry(r).notif))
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
    waitUntilActionsDone();
    waitForLayout();
    ASSERT_EQ(adapter()->entries().last().kind, Kind::loadOlder);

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

// The list's scroll bar with the pointer: its handle shows where the reader is, a click beside it
// turns a page, and dragging it carries the list along, to the very end.
TEST_F(ListPositionTest, TheScrollBarHandleFollowsTheListAndMovesIt)
{
    loadGeneratedRows(500);
    waitForLayout();
    QScrollBar* bar = list()->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_GT(bar->maximum(), 10 * bar->pageStep());
    const auto handle = [&] {
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = bar->orientation();
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = bar->sliderPosition();
        opt.sliderValue = bar->value();
        opt.singleStep = bar->singleStep();
        opt.pageStep = bar->pageStep();
        opt.subControls = QStyle::SC_All;
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
    };
    // At the top, the handle starts at the top of the bar; the handle's height is the bar's share
    // shown.
    EXPECT_EQ(handle().top(), 0);
    EXPECT_GT(handle().height(), 0);
    EXPECT_LT(handle().height(), bar->height() / 4);

    // A click below the handle turns one page down.
    mouseClick(bar, QPoint(bar->width() / 2, handle().bottom() + 20));
    EXPECT_EQ(bar->value(), bar->pageStep());

    // The handle dragged to the bottom: the end of the list, and the handle at the bar's bottom.
    const QPoint grip = handle().center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(grip), QPointF(bar->mapToGlobal(grip)), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    const QPoint end(grip.x(), bar->height() + 50);
    QMouseEvent drag(QEvent::MouseMove, QPointF(end), QPointF(bar->mapToGlobal(end)), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(bar, &drag);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(end), QPointF(bar->mapToGlobal(end)), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(handle().bottom(), bar->height() - 1);
}

TEST_F(ListPositionTest, NewRowsLeaveTheRowAtTheReadingPositionWhereItIs)
{
    loadGeneratedRows(700);
    wheelDownPast(300);
    const QPoint top(list()->viewport()->width() / 2, 1);
    const int row = entryUnder(top);
    const QUuid id = idAt(row);
    const int y = list()->entryRect(row).top();

    // A capture arrives and the engine publishes the newest page: one more row at the top of the
    // list, and the page back at its first size.
    CapturedNotification fresh = rows.first();
    fresh.title = QStringLiteral("Fresh arrival");
    fresh.timestamp = QDateTime::currentDateTime();
    bcfixture::fillStore(store(), { fresh });
    publishNewestPage();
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
    waitUntilActionsDone();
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
    ASSERT_NE(model().selectedApp(), ArchiveWindowState::kAllApps);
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

TEST_F(ListPositionTest, KeysMoveTheFocusFromTheClickedRowDeepInTheList)
{
    loadGeneratedRows(700);
    wheelDownPast(300);
    QScrollBar* bar = list()->verticalScrollBar();
    const int value = bar->value();
    const int row = clickShownRowAt(readingPoint());
    ASSERT_EQ(focusedRow(), row);
    ASSERT_TRUE(list()->hasFocus());

    // One row at a time, within the screen: the list stays where it is.
    press(Qt::Key_Down);
    EXPECT_EQ(focusedRow(), row + 1);
    EXPECT_EQ(bar->value(), value) << "Down moved the list";
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(focusedRow(), row - 1);
    EXPECT_EQ(bar->value(), value) << "Up moved the list";

    // A page at a time: the focus and the list go about a screen further, the focus stays in view.
    const int page = list()->viewport()->height();
    press(Qt::Key_PageDown);
    EXPECT_GT(focusedRow(), row + 3);
    EXPECT_TRUE(inFullView(focusedRow()));
    EXPECT_GT(bar->value(), value + page / 2) << "Page Down did not page";
    EXPECT_LE(bar->value(), value + page);
    press(Qt::Key_PageDown);
    const int twoPages = bar->value();
    EXPECT_GT(twoPages, value + page) << "the second Page Down did not go on";
    press(Qt::Key_PageUp);
    EXPECT_LT(bar->value(), twoPages);
    EXPECT_GT(bar->value(), value);
    EXPECT_TRUE(inFullView(focusedRow()));

    // Wheeling away does not move the focus: the next key goes on from the focused row.
    const int focused = focusedRow();
    wheelUntil(list(), readingPoint(), [&] { return entryUnder(readingPoint()) >= focused + 150; });
    press(Qt::Key_Down);
    EXPECT_EQ(focusedRow(), focused + 1);
    EXPECT_TRUE(inFullView(focusedRow())) << "the focused row is brought into view";

    press(Qt::Key_End);
    EXPECT_EQ(focusedRow(), lastRow());
    EXPECT_EQ(bar->value(), bar->maximum());
    press(Qt::Key_Up);
    EXPECT_EQ(focusedRow(), lastRow() - 1);
    EXPECT_EQ(bar->value(), bar->maximum());
    press(Qt::Key_Home);
    EXPECT_EQ(focusedRow(), 0);
    EXPECT_EQ(bar->value(), bar->minimum());

    // The copy keys with the list holding the keyboard copy the focused row as the window does,
    // not the list's own text of its current row.
    press(Qt::Key_Down);
    const CapturedNotification n = adapter()->entry(focusedRow()).notif;
    QApplication::clipboard()->setText("before");
    QTest::keySequence(list(), QKeySequence(QKeySequence::Copy));
    EXPECT_EQ(QApplication::clipboard()->text(), n.title + "\n" + n.body);
}

TEST_F(ListPositionTest, WithoutAFocusedRowKeysStartAtTheReadingPositionAlsoAfterNewRows)
{
    loadGeneratedRows(700);
    wheelDownPast(100);
    clickShownRowAt(readingPoint());
    ASSERT_GE(focusedRow(), 0);
    press(Qt::Key_Escape);
    ASSERT_FALSE(model().focusedNotifId().has_value());

    wheelDownPast(400);
    // A capture arrives and the engine publishes the newest page: the list is rebuilt under the
    // reader.
    CapturedNotification fresh = rows.first();
    fresh.title = QStringLiteral("Fresh arrival");
    fresh.timestamp = QDateTime::currentDateTime();
    bcfixture::fillStore(store(), { fresh });
    const QPoint top(list()->viewport()->width() / 2, 0);
    const QUuid reading = idAt(entryUnder(top));
    publishNewestPage();
    waitForLayout();
    idle();
    ASSERT_EQ(rowWithTitle(QStringLiteral("Fresh arrival")), 0);
    ASSERT_EQ(entryUnder(top), view->rowOf(reading)) << "the rebuild kept the reading position";
    QScrollBar* bar = list()->verticalScrollBar();
    const int value = bar->value();

    press(Qt::Key_Down);
    EXPECT_EQ(focusedRow(), view->rowOf(reading) + 1) << "Down starts at the row at the top of the view";
    EXPECT_EQ(bar->value(), value);

    press(Qt::Key_Escape);
    wheel(list()->viewport(), readingPoint(), -2);
    settle();
    const int topRow = entryUnder(top);
    press(Qt::Key_PageDown);
    EXPECT_GT(focusedRow(), topRow + 3);
    EXPECT_GT(bar->value(), value);
    EXPECT_TRUE(inFullView(focusedRow()));
}

TEST_F(ListPositionTest, EndReachesTheBottomAgainAfterEachLoadOlder)
{
    loadGeneratedRows(500);
    ASSERT_EQ(model().loadedCount(), 526);
    bcfixture::fillStore(store(), bcfixture::generatedPage(1200, now.addDays(-9), 60));
    view->actions().refreshTotalCount();
    waitUntilActionsDone();
    waitForLayout();
    ASSERT_EQ(adapter()->entries().last().kind, Kind::loadOlder);
    QScrollBar* bar = list()->verticalScrollBar();

    const QPoint p = list()->entryRect(2).center();
    mouseMove(list()->viewport(), p);
    mouseClick(list()->viewport(), p);
    idle();
    ASSERT_EQ(focusedRow(), 2);

    for (int loaded : { 1500, 1726 }) {
        SCOPED_TRACE(loaded);
        press(Qt::Key_End);
        idle();
        EXPECT_EQ(focusedRow(), lastRow());
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_GT(bar->value(), 0);
        const int loadRow = int(adapter()->entries().size()) - 1;
        ASSERT_EQ(adapter()->entry(loadRow).kind, Kind::loadOlder);
        const QPoint button = list()->rowDelegate()->loadOlderButtonRect(list()->entryRect(loadRow)).center().toPoint();
        ASSERT_TRUE(list()->viewport()->rect().contains(button)) << "End shows the load-older button";

        const QUuid before = idAt(focusedRow());
        const QPoint top(list()->viewport()->width() / 2, 1);
        const QUuid reading = idAt(entryUnder(top));
        const int y = list()->entryRect(entryUnder(top)).top();
        mouseMove(list()->viewport(), button);
        mouseClick(list()->viewport(), button);
        waitUntilActionsDone();
        waitForLayout();
        idle();
        ASSERT_EQ(model().loadedCount(), loaded);
        ASSERT_GE(focusedRow(), 0);
        EXPECT_EQ(list()->entryRect(view->rowOf(reading)).top(), y) << "loading older rows moved the list";

        // The keys go on from the focused row, not from the top of the list.
        press(Qt::Key_Down);
        EXPECT_EQ(focusedRow(), view->rowOf(before) + 1);
        EXPECT_GT(bar->value(), 0);
    }
    press(Qt::Key_End);
    EXPECT_EQ(focusedRow(), lastRow());
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(adapter()->entries().last().kind, Kind::row) << "every row is loaded";
}

TEST_F(ListPositionTest, KeysInSectionsStepOverHeadersAndInSelectionModeOnlyPage)
{
    // A row every three hours: many days, each a short section.
    bcfixture::fillStore(store(), bcfixture::generatedPage(600, now.addDays(-2), 3 * 3600));
    while (model().loadLimit() < int(rows.size()) + 600)
        view->actions().loadOlder();
    waitUntilActionsDone();
    waitForLayout();
    GroupingControl* grouping = view->groupingControl();
    mouseMove(grouping, grouping->segmentRect(GroupMode::date).center());
    mouseClick(grouping, grouping->segmentRect(GroupMode::date).center());
    ASSERT_EQ(model().groupMode(), GroupMode::date);
    waitForLayout();

    // The last row of a section deep in the list, then Down: the first row of the next section.
    int lastOfSection = -1;
    for (int r = 300; r + 2 < adapter()->rowCount() && lastOfSection < 0; ++r)
        if (adapter()->entry(r).kind == Kind::row && adapter()->entry(r + 1).kind == Kind::header
            && !adapter()->isMasked(adapter()->entry(r).notif))
            lastOfSection = r;
    ASSERT_GE(lastOfSection, 0);
    wheelUntil(list(), readingPoint(), [&] { return entryUnder(readingPoint()) >= lastOfSection; });
    ASSERT_TRUE(list()->viewport()->rect().contains(list()->entryRect(lastOfSection).center()));
    const QPoint p = list()->entryRect(lastOfSection).center();
    mouseMove(list()->viewport(), p);
    mouseClick(list()->viewport(), p);
    idle();
    ASSERT_EQ(focusedRow(), lastOfSection);
    press(Qt::Key_Down);
    EXPECT_EQ(focusedRow(), lastOfSection + 2) << "Down steps over the next section's header";
    const QRect r = list()->entryRect(focusedRow());
    EXPECT_GE(r.top(), list()->rowDelegate()->headerHeight()) << "the row is hidden under the pinned header";
    press(Qt::Key_Up);
    EXPECT_EQ(focusedRow(), lastOfSection);

    // In selection mode the keys move from the row clicked last, select nothing and leave the
    // focus alone.
    view->trashButton()->click();
    settle();
    QScrollBar* bar = list()->verticalScrollBar();
    int clicked = entryUnder(readingPoint());
    while (adapter()->entry(clicked).kind != Kind::row)
        ++clicked;
    const QPoint q = list()->entryRect(clicked).center();
    ASSERT_TRUE(list()->viewport()->rect().contains(q));
    mouseMove(list()->viewport(), q);
    mouseClick(list()->viewport(), q);
    idle();
    ASSERT_EQ(model().selectedIds().size(), 1);
    const int value = bar->value();
    press(Qt::Key_PageDown);
    press(Qt::Key_PageDown);
    EXPECT_GT(bar->value(), value + list()->viewport()->height()) << "Page Down in selection mode";
    press(Qt::Key_Down);
    EXPECT_EQ(model().selectedIds().size(), 1);
    EXPECT_EQ(focusedRow(), lastOfSection);
    press(Qt::Key_Home);
    EXPECT_EQ(bar->value(), bar->minimum());
}
