// Selection mode through the selection bar, the date popover, section headers and the
// confirmations, answered the way a user would.

#include "ArchiveViewHarness.h"

#include "archive/DateRangePreset.h"
#include "archive/DateSelectionPopover.h"
#include "archive/SelectionBar.h"
#include "ui/OutsideText.h"
#include "ui/PlainButton.h"
#include "ui/ViewStyle.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>

using namespace bc;
using namespace bctest;

namespace {

// Gathers the ids of the rows that pass the predicate into a set, so comparisons with
// selectedIds() do not depend on order.
QSet<QUuid> idsWhere(const QList<CapturedNotification>& list, const std::function<bool(const CapturedNotification&)>& pred)
{
    QSet<QUuid> out;
    for (const auto& n : list)
        if (pred(n))
            out.insert(n.id);
    return out;
}

// Finds a dialog button by its object name. The result is null when the box has no button of that
// name.
QPushButton* confirmButton(QMessageBox* box, const char* name) { return box->findChild<QPushButton*>(name); }

} // namespace

// Nothing is selected yet, so delete-selected starts disabled while delete-all is already enabled.
// Cancel hands the space back to the toolbar.
TEST_F(ArchiveWindowTest, TrashButtonEntersSelectionModeWithTheBarInPlaceOfTheToolbar)
{
    view->trashButton()->click();
    ASSERT_TRUE(model().selectionMode());
    SelectionBar* bar = view->selectionBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(view->toolbarRow()->isVisible());
    EXPECT_FALSE(view->searchRow()->isVisible());
    EXPECT_EQ(bar->countLabel()->text(), L10n::text("selection.noSelection"));
    EXPECT_FALSE(bar->deleteSelectedButton()->isEnabled());
    EXPECT_TRUE(bar->deleteAllButton()->isEnabled());
    EXPECT_EQ(bar->selectAllButton()->text(), L10n::text("selection.selectAll"));

    bar->cancelButton()->click();
    EXPECT_FALSE(model().selectionMode());
    EXPECT_TRUE(view->toolbarRow()->isVisible());
}

TEST_F(ArchiveWindowTest, SelectByAppByPresetAndByDayAddToTheSelection)
{
    view->trashButton()->click();
    SelectionBar* bar = view->selectionBar();

    // Pops the menu up just below the by-app button, then waits up to 2000 ms for it to show.
    bar->appMenu()->popup(bar->byAppButton()->mapToGlobal(QPoint(0, bar->byAppButton()->height())));
    ASSERT_TRUE(waitUntil([&] { return bar->appMenu()->isVisible(); }, 2000));
    QStringList names;
    for (QAction* a : bar->appMenu()->actions())
        names << a->text();
    QStringList shown;
    // The menu lists availableApps() in the same order, each name passed through ui::outsideText.
    for (const QString& app : model().availableApps())
        shown << ui::outsideText(app);
    EXPECT_EQ(names, shown);
    // Picks the Slack entry by the text it is shown with, not by its position.
    bar->appMenu()->actions().at(names.indexOf(ui::outsideText("Slack")))->trigger();
    bar->appMenu()->close();
    // Selection now holds every Slack row of the page. The count label is formatted with that
    // number.
    const auto slack = idsWhere(model().page(), [](const auto& n) { return n.appName == "Slack"; });
    EXPECT_EQ(model().selectedIds(), slack);
    EXPECT_EQ(bar->countLabel()->text(), L10n::format("selection.count", qint64(slack.size())));

    // The date popover: today's quick range adds today's listed rows, outside the app filter none.
    bar->byDateButton()->click();
    ASSERT_TRUE(model().showDatePickerPopover());
    DateSelectionPopover* pop = bar->popover();
    ASSERT_NE(pop, nullptr);
    // There are seven preset rows. The today row is indexed by the enum's integer value, so the
    // rows follow the DateRangePreset order.
    EXPECT_EQ(pop->presetRows().size(), 7);
    pop->presetRows().at(int(DateRangePreset::today))->trigger();
    EXPECT_FALSE(model().showDatePickerPopover());
    // The expected range is computed against the current time at this moment. Comparing with slack
    // | today shows that a preset adds to the selection instead of replacing it.
    const auto [from, to] = dateRange::range(DateRangePreset::today, QDateTime::currentDateTime());
    const auto today = idsWhere(model().page(), [&](const auto& n) { return n.timestamp >= from && n.timestamp <= to; });
    EXPECT_EQ(model().selectedIds(), slack | today);

    // A day of the list adds that day's rows; the popover lists days newest first with counts.
    model().setSelectedIds({});
    bar->byDateButton()->click();
    pop = bar->popover();
    ASSERT_NE(pop, nullptr);
    // The last available date is the oldest, and it matches the last popover row, so days are
    // listed newest first.
    const QString oldestDay = model().availableDates().last();
    PopoverRow* last = pop->dayRows().last();
    EXPECT_EQ(last->label(), dateRange::shortDayLabel(oldestDay));
    EXPECT_EQ(last->badge(), model().notificationsPerDay().value(oldestDay));
    last->trigger();
    EXPECT_EQ(model().selectedIds(), idsWhere(model().page(), [&](const auto& n) { return model().dayKey(n) == oldestDay; }));
    // The popover object itself goes away after a day is picked; the wait allows up to 2000 ms.
    EXPECT_TRUE(waitUntil([&] { return bar->popover() == nullptr; }, 2000));
}

TEST_F(ArchiveWindowTest, SelectAllDecidesByWhetherEveryListedRowIsSelected)
{
    view->trashButton()->click();
    SelectionBar* bar = view->selectionBar();
    const auto page = model().page();
    // As many ids as rows are listed, but one of them is no listed row.
    QSet<QUuid> ids = idsWhere(page, [](const auto&) { return true; });
    ids.remove(page.first().id);
    ids.insert(QUuid::createUuid());
    model().setSelectedIds(ids);
    EXPECT_EQ(bar->selectAllButton()->text(), L10n::text("selection.selectAll"));
    bar->selectAllButton()->click();
    EXPECT_TRUE(model().selectedIds().contains(page.first().id));
    EXPECT_EQ(bar->selectAllButton()->text(), L10n::text("selection.deselectAll"));
    bar->selectAllButton()->click();
    EXPECT_TRUE(model().selectedIds().isEmpty());
}

TEST_F(ArchiveWindowTest, ASecondClickOnASelectedRowDeselectsOnlyThatRow)
{
    view->trashButton()->click();
    settle();
    SelectionBar* bar = view->selectionBar();
    // Moves the pointer before each click and settles afterwards, so every click lands as a real
    // pointer press on the row's center.
    const auto clickWithPointer = [&](int row) {
        const QPoint p = list()->entryRect(row).center();
        mouseMove(list()->viewport(), p);
        mouseClick(list()->viewport(), p);
        settle();
    };
    const QUuid first = rowNotif(0).id;
    const QUuid second = rowNotif(1).id;
    clickWithPointer(0);
    clickWithPointer(1);
    // This is an ASSERT because the deselect steps below depend on both rows being selected.
    ASSERT_EQ(model().selectedIds(), (QSet<QUuid> { first, second }));
    EXPECT_EQ(bar->countLabel()->text(), L10n::format("selection.count", qint64(2)));

    clickWithPointer(0);
    EXPECT_EQ(model().selectedIds(), QSet<QUuid> { second }) << "the second click deselects the row it lands on";
    EXPECT_EQ(bar->countLabel()->text(), L10n::format("selection.count", qint64(1)));
    clickWithPointer(1);
    EXPECT_TRUE(model().selectedIds().isEmpty());
    EXPECT_EQ(bar->countLabel()->text(), L10n::text("selection.noSelection"));
    EXPECT_FALSE(bar->deleteSelectedButton()->isEnabled());
}

TEST_F(ArchiveWindowTest, SectionHeadersSelectAndDeselectTheirGroup)
{
    model().setGroupMode(GroupMode::app);
    view->trashButton()->click();
    settle();
    const int bank = headerRow("Bank");
    const ArchiveListEntry header = adapter()->entry(bank);
    // The delegate computes where the header's select button sits. The click offset is that
    // button's center minus the row's top-left, which gives a position inside the row.
    const QRectF button = list()->rowDelegate()->headerSelectButtonRect(list()->entryRect(bank), header);
    ASSERT_TRUE(button.isValid());
    clickRow(bank, false, (button.center() - list()->entryRect(bank).topLeft()).toPoint());
    // The Bank group has three rows. Hitting its button selects all of them and leaves the group
    // expanded.
    EXPECT_EQ(adapter()->selectedCountOf(adapter()->entry(headerRow("Bank"))), 3);
    EXPECT_FALSE(model().isCollapsed("Bank")) << "the selection button does not collapse";
    clickRow(headerRow("Bank"), false, (button.center() - list()->entryRect(bank).topLeft()).toPoint());
    EXPECT_TRUE(model().selectedIds().isEmpty());
}

TEST_F(ArchiveWindowTest, DeleteSelectedConfirmsWithTheNumberItRemoves)
{
    view->trashButton()->click();
    SelectionBar* bar = view->selectionBar();
    const auto page = model().page();
    // Three listed rows and one id that names no row of the page.
    QSet<QUuid> ids { page[0].id, page[1].id, page[2].id, QUuid::createUuid() };
    model().setSelectedIds(ids);
    bar->deleteSelectedButton()->click();
    QMessageBox* box = view->confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), L10n::format("selection.confirmDelete.title", qint64(3)));
    EXPECT_EQ(confirmButton(box, "confirmDestructive")->text(), L10n::format("selection.confirmDelete.btn", qint64(3)));

    // Cancelling clears the confirm flag and leaves the archive with every row.
    confirmButton(box, "confirmCancel")->click();
    settle();
    EXPECT_FALSE(model().showDeleteSelectedConfirm());
    EXPECT_EQ(store().count(), rows.size());

    bar->deleteSelectedButton()->click();
    confirmButton(view->confirmation(), "confirmDestructive")->click();
    // Waits for the queued delete to finish before counting. The store is then three rows smaller,
    // and selection mode has ended.
    waitUntilActionsDone();
    EXPECT_EQ(store().count(), rows.size() - 3);
    EXPECT_FALSE(model().selectionMode());
    EXPECT_TRUE(model().selectedIds().isEmpty());
}

TEST_F(ArchiveWindowTest, DeleteAllConfirmsWithTheArchiveCountAndEmptiesIt)
{
    // The listener holds only 10 rows, while the title counts all of rows, the whole archive.
    listener->setNotifications(store().fetch(10));
    settle();
    view->trashButton()->click();
    view->selectionBar()->deleteAllButton()->click();
    QMessageBox* box = view->confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), L10n::format("selection.confirmDeleteAll.title", qint64(rows.size())))
        << "the title counts the archive, not the loaded page";
    // The title is shown as plain text, not rich text.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    confirmButton(box, "confirmDestructive")->click();
    waitUntilActionsDone();
    EXPECT_EQ(store().count(), 0);
    EXPECT_TRUE(model().page().isEmpty());
    EXPECT_FALSE(model().selectionMode());
    // After the archive is emptied, the waiting state is what shows.
    EXPECT_EQ(view->waitingState()->isVisible(), true);
}

TEST_F(ArchiveWindowTest, HeaderSelectAllWithPartOfTheGroupSelectedSelectsTheRest)
{
    model().setGroupMode(GroupMode::app);
    view->trashButton()->click();
    settle();
    // One of the three Bank rows, clicked like a user would.
    const int bank = headerRow("Bank");
    ASSERT_EQ(adapter()->entry(bank).count, 3);
    // bank + 1 is the first row under the expanded Bank header.
    clickRow(bank + 1);
    ASSERT_EQ(adapter()->selectedCountOf(adapter()->entry(bank)), 1);

    const QRect rect = list()->entryRect(bank);
    const QRectF button = list()->rowDelegate()->headerSelectButtonRect(rect, adapter()->entry(bank));
    // Puts the pointer over the button first, as a user's hover would, before clicking it.
    mouseMove(list()->viewport(), button.center().toPoint());
    clickRow(bank, false, (button.center() - rect.topLeft()).toPoint());
    EXPECT_EQ(adapter()->selectedCountOf(adapter()->entry(headerRow("Bank"))), 3) << "part selected: the header selects the rest";
    clickRow(headerRow("Bank"), false, (button.center() - rect.topLeft()).toPoint());
    EXPECT_EQ(adapter()->selectedCountOf(adapter()->entry(headerRow("Bank"))), 0) << "all selected: the header deselects";
}

TEST_F(ArchiveWindowTest, DatePopoverListsFortyFiveDaysAtTheirHeightInAScrollingList)
{
    // Rows on 45 different days.
    QList<CapturedNotification> days;
    // Builds 45 rows, each one day older than the last, by copying fixture rows in turn (d %
    // rows.size()).
    for (int d = 0; d < 45; ++d) {
        CapturedNotification n = rows.at(d % rows.size());
        n.title = QStringLiteral("Day %1").arg(d);
        n.timestamp = now.addDays(-d);
        days.append(n);
    }
    bcfixture::fillStore(store(), days);
    // Publishes the newest page so the model sees the new rows. The check uses GE because the
    // fixture rows may add days of their own.
    publishNewestPage();
    settle();
    ASSERT_GE(model().availableDates().size(), 45);

    view->trashButton()->click();
    SelectionBar* bar = view->selectionBar();
    mouseMove(bar->byDateButton(), bar->byDateButton()->rect().center());
    mouseClick(bar->byDateButton(), bar->byDateButton()->rect().center());
    DateSelectionPopover* pop = bar->popover();
    ASSERT_NE(pop, nullptr);
    ASSERT_TRUE(waitUntil([&] { return pop->isVisible(); }));
    settle();

    const QList<PopoverRow*> dayRows = pop->dayRows();
    // There is one day row for each available date.
    ASSERT_EQ(dayRows.size(), model().availableDates().size());
    auto* scroll = pop->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The scroll area must be at most px(260) + 2 high and at least px(200), so it fills that
    // height when there are enough days.
    EXPECT_LE(scroll->height(), px(260) + 2) << "the day list is at most 260 points high";
    EXPECT_GE(scroll->height(), px(200)) << "and uses that height when it has the days";
    // Each row must be at least its size-hint height, and each must start at or below the bottom
    // of the row before it.
    for (int i = 0; i < dayRows.size(); ++i) {
        EXPECT_GE(dayRows.at(i)->height(), dayRows.at(i)->sizeHint().height()) << "day row " << i << " was squeezed";
        if (i > 0) {
            EXPECT_GE(dayRows.at(i)->y(), dayRows.at(i - 1)->y() + dayRows.at(i - 1)->height()) << "day rows overlap at " << i;
        }
    }
    // The wheel brings the oldest day into view.
    QScrollBar* sb = scroll->verticalScrollBar();
    EXPECT_GT(sb->maximum(), 0);
    const QPoint inside = scroll->viewport()->rect().center();
    // Scrolls with the wheel until the bar reaches its maximum. The oldest row, mapped into
    // viewport coordinates, must then lie fully inside the viewport.
    wheelUntil(scroll, inside, [&] { return sb->value() == sb->maximum(); });
    PopoverRow* oldest = dayRows.last();
    const QPoint oldestAt = oldest->mapTo(scroll->viewport(), QPoint(0, 0));
    EXPECT_GE(oldestAt.y(), 0);
    EXPECT_LE(oldestAt.y() + oldest->height(), scroll->viewport()->height());
    EXPECT_EQ(oldest->label(), dateRange::shortDayLabel(model().availableDates().last()));

    // Escape closes it and selects nothing.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape goes straight to the popover. It closes the popover and clears the popover flag
    // without selecting anything.
    QApplication::sendEvent(pop, &escape);
    EXPECT_TRUE(waitUntil([&] { return bar->popover() == nullptr; }, 2000));
    EXPECT_FALSE(model().showDatePickerPopover());
    EXPECT_TRUE(model().selectedIds().isEmpty());
}
