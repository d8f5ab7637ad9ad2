// Selection mode through the selection bar, the date popover, section headers and the
// confirmations, answered the way a user would.

#include "ArchiveViewHarness.h"

#include "archive/DateRangePreset.h"
#include "archive/DateSelectionPopover.h"
#include "archive/PlainButton.h"
#include "archive/SelectionBar.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

using namespace bc;
using namespace bctest;

namespace {

QSet<QUuid> idsWhere(const QList<CapturedNotification>& list, const std::function<bool(const CapturedNotification&)>& pred)
{
    QSet<QUuid> out;
    for (const auto& n : list)
        if (pred(n))
            out.insert(n.id);
    return out;
}

QPushButton* confirmButton(QMessageBox* box, const char* name) { return box->findChild<QPushButton*>(name); }

} // namespace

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

    bar->appMenu()->popup(bar->byAppButton()->mapToGlobal(QPoint(0, bar->byAppButton()->height())));
    ASSERT_TRUE(waitUntil([&] { return bar->appMenu()->isVisible(); }, 2000));
    QStringList names;
    for (QAction* a : bar->appMenu()->actions())
        names << a->text();
    EXPECT_EQ(names, model().availableApps());
    bar->appMenu()->actions().at(names.indexOf("Slack"))->trigger();
    bar->appMenu()->close();
    const auto slack = idsWhere(model().page(), [](const auto& n) { return n.appName == "Slack"; });
    EXPECT_EQ(model().selectedIds(), slack);
    EXPECT_EQ(bar->countLabel()->text(), L10n::format("selection.count", qint64(slack.size())));

    // The date popover: today's quick range adds today's listed rows, outside the app filter none.
    bar->byDateButton()->click();
    ASSERT_TRUE(model().showDatePickerPopover());
    DateSelectionPopover* pop = bar->popover();
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->presetRows().size(), 7);
    pop->presetRows().at(int(DateRangePreset::today))->trigger();
    EXPECT_FALSE(model().showDatePickerPopover());
    const auto [from, to] = dateRange::range(DateRangePreset::today, QDateTime::currentDateTime());
    const auto today = idsWhere(model().page(), [&](const auto& n) { return n.timestamp >= from && n.timestamp <= to; });
    EXPECT_EQ(model().selectedIds(), slack | today);

    // A day of the list adds that day's rows; the popover lists days newest first with counts.
    model().setSelectedIds({});
    bar->byDateButton()->click();
    pop = bar->popover();
    ASSERT_NE(pop, nullptr);
    const QString oldestDay = model().availableDates().last();
    PopoverRow* last = pop->dayRows().last();
    EXPECT_EQ(last->label(), dateRange::shortDayLabel(oldestDay));
    EXPECT_EQ(last->badge(), model().notificationsPerDay().value(oldestDay));
    last->trigger();
    EXPECT_EQ(model().selectedIds(), idsWhere(model().page(), [&](const auto& n) { return model().dayKey(n) == oldestDay; }));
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

TEST_F(ArchiveWindowTest, SectionHeadersSelectAndDeselectTheirGroup)
{
    model().setGroupMode(GroupMode::app);
    view->trashButton()->click();
    settle();
    const int bank = headerRow("Bank");
    const ArchiveViewItem header = adapter()->entry(bank);
    const QRectF button = list()->rowDelegate()->headerSelectButtonRect(list()->entryRect(bank), header);
    ASSERT_TRUE(button.isValid());
    clickRow(bank, false, (button.center() - list()->entryRect(bank).topLeft()).toPoint());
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

    confirmButton(box, "confirmCancel")->click();
    settle();
    EXPECT_FALSE(model().showDeleteSelectedConfirm());
    EXPECT_EQ(store().count(), rows.size());

    bar->deleteSelectedButton()->click();
    confirmButton(view->confirmation(), "confirmDestructive")->click();
    settle();
    EXPECT_EQ(store().count(), rows.size() - 3);
    EXPECT_FALSE(model().selectionMode());
    EXPECT_TRUE(model().selectedIds().isEmpty());
}

TEST_F(ArchiveWindowTest, DeleteAllConfirmsWithTheArchiveCountAndEmptiesIt)
{
    listener->setNotifications(store().fetch(10));
    settle();
    view->trashButton()->click();
    view->selectionBar()->deleteAllButton()->click();
    QMessageBox* box = view->confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), L10n::format("selection.confirmDeleteAll.title", qint64(rows.size())))
        << "the title counts the archive, not the loaded page";
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    confirmButton(box, "confirmDestructive")->click();
    settle();
    EXPECT_EQ(store().count(), 0);
    EXPECT_TRUE(model().page().isEmpty());
    EXPECT_FALSE(model().selectionMode());
    EXPECT_EQ(view->waitingState()->isVisible(), true);
}
