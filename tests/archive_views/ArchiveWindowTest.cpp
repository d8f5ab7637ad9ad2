// Scenarios of the archive window driven through its widgets: search, pickers, grouping,
// empty states, paging, privacy reveal, row menus, preview, banner and keys.

#include "ArchiveViewHarness.h"

#include "archive/GroupingControl.h"
#include "archive/InlineBannerView.h"
#include "archive/NotificationPreviewSheet.h"
#include "archive/NotificationRowDelegate.h"
#include "archive/SearchField.h"
#include "archive/SelectionBar.h"
#include "export/ExportOptionsSheet.h"
#include "ui/OutsideText.h"
#include "ui/PlainButton.h"
#include "ui/ViewStyle.h"

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

using namespace bc;
using namespace bctest;
using Kind = ArchiveListEntry::Kind;

namespace {

// The list's parent is a stacked widget that holds the list and the empty states. Its current page
// is whatever the window shows in the list's place.
QWidget* shownListArea(ContentView& v)
{
    return static_cast<QStackedWidget*>(v.listView()->parentWidget())->currentWidget();
}

// Menu items as text, in order, with a separator written as a dash, so a whole menu can be
// compared in one check.
QStringList actionTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Returns the first action whose text matches exactly, or null when none does.
QAction* actionNamed(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

TEST_F(ArchiveWindowTest, SearchFiltersTheListAndTheClearButtonBringsItBack)
{
    SearchField* search = view->searchField();
    EXPECT_FALSE(search->clearButton()->isVisible()) << "no clear button while the field is empty";
    search->lineEdit()->setFocus();
    // typeText sends key events to the focused line edit, so the model's search text follows the
    // typing. parc matches a single fixture title, and the count label says one.
    typeText(search->lineEdit(), "parc");
    EXPECT_EQ(model().searchText(), "parc");
    EXPECT_TRUE(search->clearButton()->isVisible());
    EXPECT_EQ(listedTitles(), QStringList({ "Your parcel is on its way" }));
    EXPECT_EQ(view->countLabel()->text(), L10n::format("toolbar.notifCount", qint64(1)));

    // Typing appends, so the field now holds parczzz. That matches nothing, and the stack shows
    // the no-results page instead of the list.
    typeText(search->lineEdit(), "zzz");
    EXPECT_EQ(shownListArea(*view), view->noResultsState());

    search->clearButton()->click();
    EXPECT_EQ(model().searchText(), "");
    EXPECT_EQ(search->lineEdit()->text(), "");
    EXPECT_FALSE(search->clearButton()->isVisible());
    EXPECT_EQ(shownListArea(*view), list());
    // Once the search is cleared, every fixture row is listed again.
    EXPECT_EQ(listedTitles().size(), rows.size());
}

TEST_F(ArchiveWindowTest, AppAndSortPickersFilterAndOrderTheList)
{
    QComboBox* apps = view->appPicker();
    QStringList entries;
    for (int i = 0; i < apps->count(); ++i)
        entries << apps->itemText(i);
    EXPECT_EQ(entries.first(), L10n::text("toolbar.app.all"));
    QStringList shown;
    for (const QString& app : model().availableApps())
        shown << ui::outsideText(app);
    // Item 0 is the All entry. The remaining items are the model's available apps in order, each
    // run through outsideText.
    EXPECT_EQ(entries.mid(1), shown) << "app names as outside text";

    apps->setFocus();
    // findData finds the item whose data is the raw app name. Down keys then walk the combo to it,
    // so the choice goes through the widget's own key handling.
    const int mail = apps->findData("Mail");
    while (apps->currentIndex() < mail)
        key(apps, Qt::Key_Down);
    EXPECT_EQ(model().selectedApp(), "Mail");
    for (const auto& e : adapter()->entries())
        EXPECT_EQ(e.notif.appName, "Mail");

    QComboBox* sort = view->sortPicker();
    sort->setFocus();
    // One Down from the default order selects oldest first. The oldest fixture title then leads
    // the list and the pinned invoice title ends it.
    key(sort, Qt::Key_Down);
    EXPECT_EQ(model().sortMode(), SortMode::oldest);
    EXPECT_EQ(listedTitles().first(), "Welcome to the beta");
    EXPECT_EQ(listedTitles().last(), "Invoice INV-20931 from Hosting Co.");
}

TEST_F(ArchiveWindowTest, GroupingShowsSectionsThatCollapseAndReopenOnModeChange)
{
    GroupingControl* grouping = view->groupingControl();
    // Clicks land at the centre of a segment's rect, so the control's own mouse handling picks the
    // mode.
    mouseClick(grouping, grouping->segmentRect(GroupMode::app).center());
    ASSERT_EQ(model().groupMode(), GroupMode::app);
    const int slack = headerRow("Slack");
    ASSERT_GE(slack, 0);
    const ArchiveListEntry header = adapter()->entry(slack);
    // Slack has five rows in the fixture. App headers carry the app's icon, and their rows show
    // the date because one section spans many days.
    EXPECT_EQ(header.count, 5);
    EXPECT_TRUE(header.hasIcon);
    EXPECT_TRUE(adapter()->entry(slack + 1).showDate) << "rows of app sections show their date";

    // Clicking a header row toggles its section rather than focusing a row.
    clickRow(slack);
    EXPECT_TRUE(model().isCollapsed("Slack"));
    const int collapsed = headerRow("Slack");
    EXPECT_EQ(adapter()->entry(collapsed).count, 5) << "a collapsed header keeps its count";
    // The entry after the collapsed header is another header or the end of the list, never one of
    // its rows.
    EXPECT_NE(adapter()->entry(collapsed + 1).kind, Kind::row) << "no rows under a collapsed header";

    mouseClick(grouping, grouping->segmentRect(GroupMode::date).center());
    EXPECT_EQ(model().groupMode(), GroupMode::date);
    EXPECT_TRUE(model().collapsedGroups().isEmpty()) << "switching the grouping expands every section";
    // The header for the first fixture row's day is titled with dayTitle of that key, has no icon,
    // and its rows show the time only.
    const int today = headerRow(model().dayKey(rows.first()));
    ASSERT_GE(today, 0);
    EXPECT_EQ(adapter()->entry(today).title, model().dayTitle(model().dayKey(rows.first())));
    EXPECT_FALSE(adapter()->entry(today).hasIcon);
    EXPECT_FALSE(adapter()->entry(today + 1).showDate) << "rows of day sections show the time only";

    // With an empty state shown, switching keeps what was collapsed.
    clickRow(today);
    ASSERT_FALSE(model().collapsedGroups().isEmpty());
    // The search hides every row, so an empty state is shown when the grouping is switched.
    model().setSearchText("zzz");
    mouseClick(grouping, grouping->segmentRect(GroupMode::app).center());
    EXPECT_FALSE(model().collapsedGroups().isEmpty());
}

TEST_F(ArchiveWindowTest, StickyHeaderStaysOnTopWhileItsSectionScrolls)
{
    model().setGroupMode(GroupMode::app);
    settle();
    const int mail = headerRow("Mail");
    // Scrolling three rows into the Mail section with PositionAtTop moves its header above the
    // viewport's top edge. The list then pins that header as the sticky header.
    list()->scrollTo(adapter()->index(mail + 3), QAbstractItemView::PositionAtTop);
    settle();
    EXPECT_EQ(list()->stickyHeaderRow(), mail);
    // A click on the pinned header toggles its own section.
    mouseClick(list()->viewport(), QPoint(40, 6));
    EXPECT_TRUE(model().isCollapsed("Mail"));
}

TEST_F(ArchiveWindowTest, EmptyArchiveShowsWaitingStateWithoutExportOrTrash)
{
    // An empty notification list empties the model. The waiting state replaces the list, and the
    // export and trash buttons hide.
    listener->setNotifications({});
    settle();
    EXPECT_EQ(shownListArea(*view), view->waitingState());
    EXPECT_FALSE(view->exportButton()->isVisible());
    EXPECT_FALSE(view->trashButton()->isVisible());
    // A search would usually show no results, but with nothing archived the waiting state stays.
    model().setSearchText("anything");
    EXPECT_EQ(shownListArea(*view), view->waitingState()) << "waiting wins over no results";
}

TEST_F(ArchiveWindowTest, LoadOlderGrowsThePageUntilEverythingIsLoaded)
{
    // 26 fixture rows plus 500 older ones: the first page of 500 leaves 26 out.
    QList<CapturedNotification> older = bcfixture::generatedPage(500, now.addDays(-30), 60);
    for (auto& n : older)
        n.pinned = false;
    bcfixture::fillStore(store(), older);
    listener->setNotifications(store().fetch(500));
    // refreshTotalCount asks the store for the full count of 526. The label switches to its
    // truncated form, 500 of 526, and the list ends with a loadOlder entry.
    view->actions().refreshTotalCount();
    waitUntilActionsDone();
    ASSERT_EQ(adapter()->entries().last().kind, Kind::loadOlder);
    EXPECT_EQ(view->countLabel()->text(), L10n::format("toolbar.notifCount.truncated", qint64(500), qint64(526)));

    const int loadRow = int(adapter()->entries().size()) - 1;
    list()->scrollToBottom();
    settle();
    // Clicking the loadOlder entry loads the rest, 500 plus 26 giving 526. With every row in, the
    // last entry is no longer a loadOlder entry and the label drops its truncated form.
    clickRow(loadRow);
    waitUntilActionsDone();
    EXPECT_EQ(model().loadedCount(), 526);
    EXPECT_NE(adapter()->entries().last().kind, Kind::loadOlder);
    EXPECT_EQ(view->countLabel()->text(), L10n::format("toolbar.notifCount", qint64(526)));
}

TEST_F(ArchiveWindowTest, PinningDeepInALongListKeepsTheReadingPosition)
{
    // 1500 older rows are added. Two loadOlder calls then grow the page from 500 to 1500 rows.
    bcfixture::fillStore(store(), bcfixture::generatedPage(1500, now.addDays(-20), 60));
    view->actions().loadOlder();
    view->actions().loadOlder();
    waitUntilActionsDone();
    ASSERT_EQ(model().loadedCount(), 1500);
    // Waiting for a scroll maximum above 50000 makes sure the rows are laid out before the bar is
    // set deep in the list.
    ASSERT_TRUE(waitUntil([&] { return list()->verticalScrollBar()->maximum() > 50000; }));
    QScrollBar* bar = list()->verticalScrollBar();
    bar->setValue(40000);
    // The rows around the new position are measured in the desktop's fonts: the list may settle a
    // little off the value asked for, keeping the row it shows.
    settle();
    const int position = bar->value();
    // The row at the vertical middle of the viewport is the one being read. Pinning it rebuilds
    // the list, yet the scroll bar must come back to the same value.
    const int row = list()->indexAt(QPoint(20, list()->viewport()->height() / 2)).row();
    const CapturedNotification n = rowNotif(row);
    view->actions().togglePin(n);
    waitUntilActionsDone();
    // The result of this wait is not asserted. The assertion that follows reports the value
    // together with the maximum when it fails.
    waitUntil([&] { return bar->value() == position; });
    ASSERT_EQ(bar->value(), position) << "max " << bar->maximum();
    EXPECT_TRUE(rowNotif(rowWithTitle(n.title)).pinned);
}

// A list this long is built in the room of the list before last (made larger ahead of time on a
// worker thread): it lists exactly the rows of the new page, after pins and deletions as in groups.
TEST_F(ArchiveWindowTest, ALongListBuiltInTheRoomOfAnEarlierOneListsExactlyItsRows)
{
    // 6000 generated rows plus the 26 fixture rows: loading until the limit passes 6100 brings all
    // 6026 into the page.
    bcfixture::fillStore(store(), bcfixture::generatedPage(6000, now.addDays(-30), 60));
    while (model().loadLimit() < 6100)
        view->actions().loadOlder();
    waitUntilActionsDone();
    idle();
    const auto rowsOf = [](const QList<ArchiveListEntry>& entries) {
        QList<QPair<QUuid, bool>> rows;
        for (const auto& e : entries)
            if (e.kind == Kind::row)
                rows.append({ e.notif.id, e.notif.pinned });
        return rows;
    };
    // Rounds 1 and 4 delete and the others toggle a pin. After round r the deletions therefore
    // number (r + 2) / 3, giving 0, 1, 1, 1, 2, 2, which the count check subtracts from 6026.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const CapturedNotification n = model().page().at(3000 + round);
        if (round % 3 == 1)
            view->actions().deleteNotification(n);
        else
            view->actions().togglePin(n);
        waitUntilActionsDone();
        idle(100);
        // From round 3 on the list is grouped by app, so rebuilds with headers between the rows
        // are compared as well.
        if (round == 3)
            model().setGroupMode(GroupMode::app);
        settle();
        // Only row ids and pin flags are compared, the adapter's list against the model's entries.
        // Headers and the other kinds of entry are left out.
        EXPECT_EQ(rowsOf(adapter()->entries()), rowsOf(model().entries()));
        EXPECT_EQ(model().loadedCount(), 6026 - (round + 2) / 3);
    }
}

TEST_F(ArchiveWindowTest, MaskedRowRevealsOnFirstClickAndFocusesOnTheNext)
{
    const int jonas = rowWithTitle("Jonas");
    const CapturedNotification n = rowNotif(jonas);
    // Jonas comes from the app the fixture puts on the privacy list, so it starts masked and its
    // tool tip offers the reveal.
    ASSERT_TRUE(adapter()->isMasked(n));
    EXPECT_EQ(adapter()->toolTip(adapter()->entry(jonas)), L10n::text("row.clickToReveal"));
    const int maskedHeight = list()->entryRect(jonas).height();

    clickRow(jonas);
    EXPECT_FALSE(adapter()->isMasked(n));
    EXPECT_FALSE(model().focusedNotifId().has_value()) << "the reveal uses the click up";
    // Greater than maskedHeight minus 1 means the revealed row is at least as tall as the masked
    // one.
    EXPECT_GT(list()->entryRect(jonas).height(), maskedHeight - 1);

    // Once revealed, the row is focused by a click like any other row.
    clickRow(jonas);
    EXPECT_EQ(model().focusedNotifId(), n.id);

    // Privacy off and on again masks it anew; selection mode never masks.
    prefs().setPrivacyApps({});
    // Clearing the privacy list and setting it again masks rows that had been revealed before.
    prefs().setPrivacyApps({ bcfixture::privateBundleId() });
    EXPECT_TRUE(adapter()->isMasked(n));
    model().enterSelectionMode();
    EXPECT_FALSE(adapter()->isMasked(n));
    clickRow(rowWithTitle("Jonas"));
    EXPECT_TRUE(model().isSelected(n.id)) << "in selection mode a click selects instead of revealing";
}

TEST_F(ArchiveWindowTest, RowContextMenuOffersItsItemsInOrderAndActs)
{
    const int row = rowWithTitle("Invoice INV-20931 from Hosting Co.");
    const CapturedNotification n = rowNotif(row);
    ASSERT_TRUE(n.pinned);
    std::unique_ptr<QMenu> menu(view->buildRowContextMenu(n, view.get()));
    const QString day = model().dayTitle(model().dayKey(n));
    // The expected order for a pinned Mail row comes in four groups split by separators. First is
    // unpin; then copy and open in Mail; then delete this; then the two bulk deletions, by app and
    // by the row's day title.
    EXPECT_EQ(actionTexts(menu.get()),
        QStringList({ L10n::text("contextMenu.unpinNotification"), "-", L10n::text("contextMenu.copyNotification"),
            L10n::format("contextMenu.openInApp", ui::outsideText("Mail")), "-", L10n::text("contextMenu.deleteThis"), "-",
            L10n::format("contextMenu.deleteAllFrom", ui::outsideText("Mail")),
            L10n::format("contextMenu.deleteAllFromDate", day) }));

    actionNamed(menu.get(), L10n::text("contextMenu.copyNotification"))->trigger();
    // Copy joins title and body with a single newline.
    EXPECT_EQ(QApplication::clipboard()->text(), n.title + "\n" + n.body);

    actionNamed(menu.get(), L10n::text("contextMenu.unpinNotification"))->trigger();
    waitUntilActionsDone();
    EXPECT_FALSE(rowNotif(rowWithTitle(n.title)).pinned);

    std::unique_ptr<QMenu> again(view->buildRowContextMenu(rowNotif(rowWithTitle(n.title)), view.get()));
    // The menu is built again from the row as it is now, because the first menu was built while
    // the row was pinned.
    actionNamed(again.get(), L10n::format("contextMenu.deleteAllFrom", ui::outsideText("Mail")))->trigger();
    waitUntilActionsDone();
    // deleteAllFrom clears the app from the store as well, not only from the loaded page.
    EXPECT_EQ(store().countApp("Mail"), 0);
    for (const auto& e : adapter()->entries())
        EXPECT_NE(e.notif.appName, "Mail");

    model().enterSelectionMode();
    // In selection mode the builder returns a menu with no items.
    std::unique_ptr<QMenu> none(view->buildRowContextMenu(rowNotif(0), view.get()));
    EXPECT_TRUE(none->isEmpty()) << "no menu items in selection mode";
}

// The program quits right after the user asked for changes through the row menus: the window
// goes while the first runs, and every one of them is in the archive.
TEST_F(ArchiveWindowTest, ChangesAskedJustBeforeTheWindowGoesAreKept)
{
    const CapturedNotification toPin = rowNotif(rowWithTitle("Mum"));
    const CapturedNotification toDelete = rowNotif(rowWithTitle("Invoice INV-20931 from Hosting Co."));
    ASSERT_FALSE(toPin.pinned);
    ASSERT_NE(toPin.appName, QStringLiteral("Slack"));
    ASSERT_NE(toDelete.appName, QStringLiteral("Slack"));
    ASSERT_GT(store().countApp("Slack"), 0);
    const auto choose = [&](const CapturedNotification& n, const QString& text) {
        std::unique_ptr<QMenu> menu(view->buildRowContextMenu(n, view.get()));
        QAction* action = actionNamed(menu.get(), text);
        ASSERT_NE(action, nullptr) << text.toStdString();
        action->trigger();
    };
    // Three changes are queued through the menus: deleting every Slack row, pinning Mum, and
    // deleting the invoice.
    choose(rowNotif(rowWithTitle("#design")), L10n::format("contextMenu.deleteAllFrom", ui::outsideText("Slack")));
    choose(toPin, L10n::text("contextMenu.pinNotification"));
    choose(toDelete, L10n::text("contextMenu.deleteThis"));
    // isBusy shows the work has not finished when the view is destroyed. The checks that follow
    // read the store directly after the reset.
    ASSERT_TRUE(view->actions().isBusy());
    view.reset();

    EXPECT_EQ(store().countApp("Slack"), 0);
    bool pinned = false;
    // deleted starts true and is cleared if the deleted row's database id is still found. pinned
    // is set only when the pinned row is found.
    bool deleted = true;
    for (const CapturedNotification& n : store().fetch(100000)) {
        if (n.dbId == toPin.dbId)
            pinned = n.pinned;
        if (n.dbId == toDelete.dbId)
            deleted = false;
    }
    EXPECT_TRUE(pinned);
    EXPECT_TRUE(deleted);
}

TEST_F(ArchiveWindowTest, RightClickOpensTheRowMenu)
{
    const int row = rowWithTitle("Mum");
    list()->scrollTo(adapter()->index(row));
    settle();
    const QPoint p = list()->entryRect(row).center();
    // A context menu event with the mouse reason is sent to the viewport, as a right click
    // delivers it. The menu opens as a popup, which the test waits for before reading its items.
    QContextMenuEvent e(QContextMenuEvent::Mouse, p, list()->viewport()->mapToGlobal(p));
    QApplication::sendEvent(list()->viewport(), &e);
    ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // Mum is not pinned, so the menu starts with the pin item.
    EXPECT_EQ(menu->actions().first()->text(), L10n::text("contextMenu.pinNotification"));
    menu->close();
}

TEST_F(ArchiveWindowTest, HeaderMenuStatesWhatTheDeletionRemovesAndDeletesTheGroup)
{
    // Only a few rows are loaded; the app's deletion removes its archived rows all the same.
    listener->setNotifications(store().fetch(3));
    model().setGroupMode(GroupMode::app);
    settle();
    const int slack = headerRow("Slack");
    ASSERT_GE(slack, 0);
    // With only three rows loaded, Slack's header counts fewer than five.
    ASSERT_LT(adapter()->entry(slack).count, 5);
    std::unique_ptr<QMenu> menu(view->buildHeaderContextMenu(slack, view.get()));
    ASSERT_EQ(menu->actions().size(), 1);
    // The menu's single item still names all five archived Slack rows, because its count comes
    // from the store.
    EXPECT_EQ(menu->actions().first()->text(), L10n::format("contextMenu.deleteAllCount", qint64(5)));
    menu->actions().first()->trigger();
    waitUntilActionsDone();
    EXPECT_EQ(store().countApp("Slack"), 0);

    model().setGroupMode(GroupMode::date);
    settle();
    const QString day = model().dayKey(model().page().first());
    std::unique_ptr<QMenu> dayMenu(view->buildHeaderContextMenu(headerRow(day), view.get()));
    // A day header's menu counts the rows the store holds for that day, whatever the page holds.
    EXPECT_EQ(dayMenu->actions().first()->text(), L10n::format("contextMenu.deleteAllCount", qint64(store().countDay(day))));
}

TEST_F(ArchiveWindowTest, SingleClickFocusesDoubleClickOpensAndTheBannerTimesOut)
{
    const int row = rowWithTitle("Mum");
    const CapturedNotification n = rowNotif(row);
    clickRow(row);
    EXPECT_EQ(model().focusedNotifId(), n.id);
    // A second single click keeps the same focus rather than toggling it off.
    clickRow(row);
    EXPECT_EQ(model().focusedNotifId(), n.id) << "a second click keeps the focus";

    // Messages is not installed: the warning banner shows for 4 s.
    clickRow(row, true);
    ASSERT_TRUE(view->bannerView()->isVisible());
    EXPECT_EQ(view->bannerView()->titleText(), L10n::format("banner.notInstalled.title", ui::outsideText("Messages")));
    // The fake clock drives the banner: it is visible at 3999 ms and hidden at 4000 ms.
    clock.advance(3999);
    EXPECT_TRUE(view->bannerView()->isVisible());
    clock.advance(1);
    EXPECT_FALSE(view->bannerView()->isVisible());
}

TEST_F(ArchiveWindowTest, PreviewOpensWithSpaceAndCopiesOpensAndCloses)
{
    const int row = rowWithTitle("Quarterly report draft");
    const CapturedNotification n = rowNotif(row);
    clickRow(row);
    // key sends the press to the focused widget, not to the view. With a row focused, Space opens
    // the preview.
    key(view.get(), Qt::Key_Space, Qt::NoModifier, " ");
    ASSERT_TRUE(model().showPreview());
    NotificationPreviewSheet* sheet = view->previewSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // The sheet shows title and body through outsideText with line breaks kept. Its text view
    // accepts no rich text, and its plain text holds the shown title.
    EXPECT_EQ(sheet->titleText(), ui::outsideText(n.title, ui::Lines::keep));
    EXPECT_EQ(sheet->bodyText(), ui::outsideText(n.body, ui::Lines::keep));
    EXPECT_FALSE(sheet->content()->acceptRichText());
    EXPECT_TRUE(sheet->content()->toPlainText().contains(sheet->titleText()));

    // Space again closes it.
    key(sheet, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_FALSE(model().showPreview());
    settle();
    EXPECT_EQ(view->previewSheet(), nullptr);

    // Copy puts title and body on the clipboard and closes.
    model().setShowPreview(true);
    ASSERT_NE(view->previewSheet(), nullptr);
    view->previewSheet()->copyButton()->click();
    settle();
    EXPECT_EQ(QApplication::clipboard()->text(), n.title + "\n" + n.body);
    EXPECT_FALSE(model().showPreview());

    // Open asks the workspace for the app and closes; the app is launched when installed.
    workspace->addInstalledApp({ n.appBundleId, n.appName, {}, {} });
    model().setShowPreview(true);
    view->previewSheet()->openButton()->click();
    settle();
    EXPECT_EQ(workspace->openedApplications(), QStringList({ n.appBundleId }));
    EXPECT_FALSE(model().showPreview());

    // The close button, and Escape (which also clears the focus).
    model().setShowPreview(true);
    view->previewSheet()->closeButton()->click();
    settle();
    EXPECT_FALSE(model().showPreview());
    model().setShowPreview(true);
    // The sheet is activated first, so that Escape reaches it as the active window.
    activate(view->previewSheet());
    key(view->previewSheet(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model().showPreview());
    EXPECT_FALSE(model().focusedNotifId().has_value());
}

TEST_F(ArchiveWindowTest, PreviewThatLosesItsRowIsClosedForGood)
{
    const CapturedNotification n = rowNotif(rowWithTitle("Quarterly report draft"));
    clickRow(rowWithTitle(n.title));
    model().setShowPreview(true);
    ASSERT_NE(view->previewSheet(), nullptr);

    // The search hides the focused row: the preview closes, and clearing the search keeps it closed.
    model().setSearchText(QStringLiteral("no row holds this"));
    settle();
    EXPECT_EQ(view->previewSheet(), nullptr);
    EXPECT_FALSE(model().showPreview());
    model().setSearchText({});
    settle();
    // The focused id survives the search; only the preview stays closed.
    EXPECT_EQ(model().focusedNotifId(), n.id);
    EXPECT_EQ(view->previewSheet(), nullptr);

    // The focused row is deleted: a later single click on another row only focuses it.
    model().setShowPreview(true);
    ASSERT_NE(view->previewSheet(), nullptr);
    view->actions().deleteNotification(n);
    waitUntilActionsDone();
    EXPECT_EQ(view->previewSheet(), nullptr);
    EXPECT_FALSE(model().showPreview());
    // After the preview closed because its row was deleted, a click on another row focuses that
    // row without opening the preview again.
    clickRow(rowWithTitle("Mum"));
    settle();
    EXPECT_EQ(view->previewSheet(), nullptr);
}

TEST_F(ArchiveWindowTest, PreviewOfAnEmptyNotificationCopiesNothingAndStaysOpen)
{
    CapturedNotification empty;
    // An empty bundle identifier leaves nothing to open, so the open button is disabled.
    empty.appBundleId = "";
    empty.appName = "Settings";
    empty.timestamp = now;
    NotificationPreviewSheet sheet(empty, view.get());
    sheet.open();
    // The clipboard is primed with before. Copying a notification with no title and no body must
    // leave it unchanged, and the sheet stays open.
    QApplication::clipboard()->setText("before");
    sheet.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_FALSE(sheet.openButton()->isEnabled()) << "no app to open without a bundle identifier";
    // With neither title nor body, the content shows the localized empty text.
    EXPECT_EQ(sheet.content()->toPlainText(), L10n::text("preview.empty"));
}

TEST_F(ArchiveWindowTest, SpaceAndEscapeActOnlyWhileTheArchiveIsActive)
{
    const int row = rowWithTitle("Mum");
    clickRow(row);
    ASSERT_TRUE(model().focusedNotifId().has_value());

    // Typing in the archive's own search field: Space previews the focused row, types nothing.
    view->searchField()->lineEdit()->setFocus();
    // Focus sits in the search line edit, so the key goes there. Space still opens the preview
    // while the edit stays empty.
    key(view.get(), Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_TRUE(model().showPreview());
    EXPECT_EQ(view->searchField()->lineEdit()->text(), "");
    activate(view.get());
    view->searchField()->lineEdit()->setFocus();
    // Shift-Space leaves the open preview alone, so showPreview is still true.
    key(view.get(), Qt::Key_Space, Qt::ShiftModifier, " ");
    EXPECT_TRUE(model().showPreview()) << "Shift-Space passes through";
    model().setShowPreview(false);
    settle();

    // Another window of the program: its text field gets the space, its dialog the Escape.
    QWidget other;
    auto* edit = new QLineEdit(&other);
    activate(&other);
    edit->setFocus();
    key(&other, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(edit->text(), " ");
    EXPECT_FALSE(model().showPreview());
    key(&other, Qt::Key_Escape);
    EXPECT_TRUE(model().focusedNotifId().has_value()) << "Escape in another window leaves the archive alone";

    activate(view.get());
    list()->setFocus();
    key(view.get(), Qt::Key_Escape);
    // Once the archive is active again, Escape clears the focused row.
    EXPECT_FALSE(model().focusedNotifId().has_value());

    // Closing and reopening the window: one key press still acts once.
    clickRow(row);
    view->hide();
    activate(view.get());
    list()->setFocus();
    key(view.get(), Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_TRUE(model().showPreview());
    model().setShowPreview(false);
    settle();
    activate(view.get());

    // In selection mode Escape is left to the window.
    clickRow(row);
    model().enterSelectionMode();
    key(view.get(), Qt::Key_Escape);
    EXPECT_TRUE(model().focusedNotifId().has_value());
}

TEST_F(ArchiveWindowTest, ExportSheetGetsTheWholePageAndClosesThroughItsDismiss)
{
    model().setSelectedApp("Mail");
    view->exportButton()->click();
    ExportOptionsSheet* sheet = view->exportSheet();
    ASSERT_NE(sheet, nullptr);
    // With Mail selected, the sheet receives the whole filtered page and starts on the CSV format.
    EXPECT_EQ(sheet->notifications().size(), model().page().size());
    EXPECT_EQ(sheet->selectedFormat(), ExportFormat::csv);
    sheet->cancelButton()->click();
    settle();
    EXPECT_FALSE(model().showExportSheet());
    EXPECT_EQ(view->exportSheet(), nullptr);

    // Escape reaches the export sheet's cancel even with a focused row in the archive.
    clickRow(rowWithTitle("Your parcel is on its way"));
    view->exportButton()->click();
    ASSERT_NE(view->exportSheet(), nullptr);
    activate(view->exportSheet());
    key(view->exportSheet(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model().showExportSheet());
    // Escape cancels the sheet but leaves the archive's focused row as it was.
    EXPECT_TRUE(model().focusedNotifId().has_value());
}

TEST_F(ArchiveWindowTest, OutsideTextIsNeverReadAsMarkup)
{
    CapturedNotification evil = rows.first();
    // The title and the app name both carry markup, which must show as literal text everywhere.
    evil.title = "<b>bold</b> <img src=x>";
    evil.appName = "<i>App</i>";
    listener->setNotifications({ evil });
    settle();
    model().setFocusedNotifId(model().page().first().id);
    model().setShowPreview(true);
    ASSERT_NE(view->previewSheet(), nullptr);
    for (QLabel* l : view->previewSheet()->findChildren<QLabel*>()) {
        if (!l->text().isEmpty()) {
            EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();
        }
    }
    EXPECT_EQ(view->previewSheet()->titleText(), ui::outsideText(evil.title));
    EXPECT_TRUE(view->previewSheet()->content()->toPlainText().startsWith(ui::outsideText(evil.title))) << "no markup read";
    // Item 1 is the first app after the All entry. With a single notification listed, that is this
    // app.
    EXPECT_EQ(view->appPicker()->itemText(1), ui::outsideText(evil.appName));
    const QString tip = adapter()->data(adapter()->index(0), Qt::ToolTipRole).toString();
    // The tool tip is read as rich text, so the app name must appear in it escaped as entities.
    EXPECT_TRUE(tip.contains("&lt;i&gt;App&lt;/i&gt;")) << tip.toStdString();
}

TEST_F(ArchiveWindowTest, CopyShortcutCopiesTheFocusedRowOnly)
{
    // The first QShortcut under the view must be the copy shortcut. Emitting activated runs its
    // handler without any key event.
    auto* shortcut = view->findChild<QShortcut*>();
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->key(), QKeySequence(QKeySequence::Copy));
    QApplication::clipboard()->setText("before");
    emit shortcut->activated();
    EXPECT_EQ(QApplication::clipboard()->text(), "before") << "nothing focused, nothing copied";
    const CapturedNotification n = rowNotif(rowWithTitle("Mum"));
    clickRow(rowWithTitle("Mum"));
    emit shortcut->activated();
    EXPECT_EQ(QApplication::clipboard()->text(), n.title + "\n" + n.body);
}

namespace {

// One paragraph of ordinary words, `words` long, ending in `last`.
QString paragraph(int words, const QString& last)
{
    // The eighteen words are cycled in order, and the caller's last word marks the end of the
    // text.
    static const QStringList vocabulary { "the", "parcel", "arrives", "tomorrow", "between", "ten", "and", "two",
        "please", "make", "sure", "someone", "is", "home", "to", "sign", "for", "it" };
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << vocabulary.at(i % vocabulary.size());
    out << last;
    return out.join(u' ');
}

} // namespace

TEST_F(ArchiveWindowTest, PreviewOfALongParagraphScrollsBetweenTheDividersWithTheWheel)
{
    CapturedNotification n = rows.first();
    n.title = QStringLiteral("Delivery notice");
    // 1500 words plus FINAL-WORD make a body that must scroll. The second notification is a single
    // 3000-character URL with no spaces, which must still wrap.
    n.body = paragraph(1500, QStringLiteral("FINAL-WORD."));
    CapturedNotification url = rows.first();
    url.title = QStringLiteral("A link");
    url.body = QStringLiteral("https://example.org/") + QString(3000, u'x');
    listener->setNotifications({ n, url });
    settle();

    // Each notification is opened in turn with a click and Space, then closed before the next one.
    for (const CapturedNotification& shown : { model().page().at(0), model().page().at(1) }) {
        activate(view.get());
        clickRow(view->rowOf(shown.id));
        key(view.get(), Qt::Key_Space, Qt::NoModifier, " ");
        NotificationPreviewSheet* sheet = view->previewSheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
        idle(100);
        QTextEdit* scroll = sheet->content();
        ASSERT_EQ(scroll, sheet->findChild<QAbstractScrollArea*>(QStringLiteral("previewScroll")));
        QScrollBar* bar = scroll->verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0) << "a long body scrolls";
        EXPECT_EQ(bar->value(), 0) << "the sheet opens at the title";
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        // The document fits the viewport width within one pixel, so not even the unbroken URL
        // needs horizontal scrolling.
        EXPECT_LE(scroll->document()->size().width(), scroll->viewport()->width() + 1) << "the body wraps inside the sheet";
        // The header and footer stay where they are while the wheel scrolls the body to its end.
        const QPoint copyAt = sheet->copyButton()->mapTo(sheet, QPoint());
        const QPoint inside = scroll->viewport()->rect().center();
        mouseMove(scroll->viewport(), inside);
        wheelUntil(scroll, inside, [&] { return bar->value() == bar->maximum(); });
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_GT(bar->value(), 0);
        QTextCursor end(scroll->document());
        end.movePosition(QTextCursor::End);
        // At full scroll the cursor rect of the document's end lies inside the viewport, so the
        // last words can be read.
        const QRect endAt = scroll->cursorRect(end);
        EXPECT_TRUE(scroll->viewport()->rect().contains(endAt)) << "the end of the body can be read";
        // The copy button has not moved after the scrolling, so the footer lies outside the
        // scrolled area.
        EXPECT_EQ(sheet->copyButton()->mapTo(sheet, QPoint()), copyAt);
        sheet->closeButton()->click();
        settle();
    }
}

TEST_F(ArchiveWindowTest, ToolbarIsWholeAtTheWindowsMinimumWidth)
{
    // The window the program builds is 720 wide at least; a truncated count is the longest label.
    bcfixture::fillStore(store(), bcfixture::generatedPage(600, now.addDays(-3), 60));
    view->actions().refreshTotalCount();
    waitUntilActionsDone();
    // 600 generated rows plus the 26 fixture rows exceed the first page of 500. The count label
    // therefore takes its longer truncated form.
    ASSERT_TRUE(model().countIsTruncated());
    view->setMinimumSize(720, 400);
    view->resize(720, 400);
    settle();
    ASSERT_EQ(view->width(), 720);

    GroupingControl* grouping = view->groupingControl();
    EXPECT_GE(grouping->width(), grouping->sizeHint().width()) << "the grouping control was squeezed";
    for (GroupMode m : allGroupModes()) {
        const QRect segment = grouping->segmentRect(m);
        EXPECT_TRUE(grouping->rect().contains(segment)) << rawValue(m).toStdString();
        // Each segment must be at least as wide as its localized title set in the 11-point
        // demi-bold font.
        const int text = QFontMetrics(ViewStyle::font(11, QFont::DemiBold)).horizontalAdvance(L10n::text(titleKey(m)));
        EXPECT_GE(segment.width(), text) << rawValue(m).toStdString();
    }
    QLabel* count = view->countLabel();
    EXPECT_GE(count->width(), count->fontMetrics().horizontalAdvance(count->text())) << "the count label was cut";
    // The count label ends at or before the point where the trash button starts, and the trash
    // button ends inside the window.
    EXPECT_LE(count->mapTo(view.get(), QPoint(count->width(), 0)).x(), view->trashButton()->mapTo(view.get(), QPoint()).x());
    EXPECT_LE(view->trashButton()->mapTo(view.get(), QPoint(view->trashButton()->width(), 0)).x(), view->width());
    // The pickers give way, but stay usable.
    EXPECT_GE(view->appPicker()->width(), 60);
    EXPECT_GE(view->sortPicker()->width(), 60);
}

TEST_F(ArchiveWindowTest, ALongNotificationIsLaidOutByItsPrefixAndStillFoundByItsEnd)
{
    CapturedNotification huge = rows.first();
    huge.title = QStringLiteral("Server log");
    huge.body = paragraph(900000, QStringLiteral("needle-at-the-very-end")); // about 5 MB
    // The body is made large on purpose, well past four million characters, to show that layout
    // and accessibility work on a prefix.
    ASSERT_GT(huge.body.size(), 4'000'000);
    QList<CapturedNotification> page = model().page();
    page.prepend(huge);
    listener->setNotifications(page);
    settle();

    const int row = rowWithTitle(QStringLiteral("Server log"));
    ASSERT_GE(row, 0);
    const int width = list()->viewport()->width();
    // rowText lays the row out at the viewport's width, and only three body lines are kept.
    const RowText text = list()->rowDelegate()->rowText(adapter()->entry(row), width);
    ASSERT_EQ(text.body.size(), 3) << "three lines of the body show";
    QString lastLine = text.body.last();
    lastLine.remove(QChar(0x2069)); // the end of the isolated field
    // The last shown line ends with a horizontal ellipsis, which marks where the body was cut.
    EXPECT_TRUE(lastLine.endsWith(QChar(0x2026))) << "the cut is marked: " << lastLine.toStdString();
    qsizetype shown = 0;
    for (const QString& line : text.body)
        shown += line.size();
    // Fewer than 4000 characters are shown in all, against a body of several million.
    EXPECT_LT(shown, 4000);
    EXPECT_EQ(list()->entryRect(row).height(), list()->entryRect(rowWithTitle(QStringLiteral("Quarterly report draft"))).height())
        << "as tall as any row with a three-line body";
    EXPECT_LT(adapter()->data(adapter()->index(row), Qt::AccessibleTextRole).toString().size(), 10000)
        << "assistive technology reads what the row shows, not megabytes";

    view->searchField()->lineEdit()->setFocus();
    // The search finds the final word, so filtering reads the full body even though display uses
    // only a prefix.
    typeText(view->searchField()->lineEdit(), "needle-at-the");
    EXPECT_EQ(listedTitles(), QStringList({ "Server log" })) << "search reads the whole body";
}

TEST_F(ArchiveWindowTest, OutsideTextIsShownWithItsDirectionControlsNeutralised)
{
    // RLO reverses the text that follows it. FSI and PDI open and close an isolate, the marks that
    // outsideText puts around outside text.
    const QChar rlo(0x202E);
    const QChar fsi(0x2068);
    const QChar pdi(0x2069);
    CapturedNotification spoof = rows.first();
    spoof.appName = QStringLiteral("Bidi") + rlo + QStringLiteral("ppA");
    spoof.appBundleId = QStringLiteral("com.example.bidi");
    spoof.title = QStringLiteral("Invoice ") + rlo + QStringLiteral("fdp.exe");
    // The body holds a direction embedding control and a bell character, and neither may reach
    // what is shown.
    spoof.body = QStringLiteral("Paid\u202Bin full\u0007 today");
    listener->setNotifications({ spoof, rows.at(1) });
    settle();
    // clean fails on any of the three control characters. isolates also requires the raw text's
    // outsideText form to appear in what is shown.
    const auto clean = [&](const QString& shown, const QString& what) {
        EXPECT_FALSE(shown.contains(rlo)) << what.toStdString();
        EXPECT_FALSE(shown.contains(QChar(0x202B))) << what.toStdString();
        EXPECT_FALSE(shown.contains(QChar(0x0007))) << what.toStdString();
    };
    const auto isolates = [&](const QString& shown, const QString& raw, const QString& what) {
        clean(shown, what);
        EXPECT_TRUE(shown.contains(ui::outsideText(raw))) << what.toStdString() << ": " << shown.toStdString();
    };

    // The row, its help text and what assistive technology reads.
    const int row = rowWithTitle(spoof.title);
    ASSERT_GE(row, 0);
    const RowText text = list()->rowDelegate()->rowText(adapter()->entry(row), list()->viewport()->width());
    isolates(text.appName, spoof.appName, "row app name");
    isolates(text.title.join(QString()), spoof.title, "row title");
    clean(text.body.join(QString()), "row body");
    // The bell is replaced by its visible control picture rather than silently dropped.
    EXPECT_TRUE(text.body.join(QString()).contains(QChar(0x2407))) << "the bell shows as a control picture";
    isolates(adapter()->data(adapter()->index(row), Qt::ToolTipRole).toString(), spoof.appName, "tooltip");
    // The accessible text is only checked for the control characters, not for the isolate.
    clean(adapter()->data(adapter()->index(row), Qt::AccessibleTextRole).toString(), "accessible text");

    // Menus and pickers.
    std::unique_ptr<QMenu> menu(view->buildRowContextMenu(adapter()->entry(row).notif, view.get()));
    isolates(actionTexts(menu.get()).join(u'|'), spoof.appName, "row menu");
    isolates(view->appPicker()->itemText(view->appPicker()->findData(spoof.appName)), spoof.appName, "app picker");
    model().enterSelectionMode();
    // The selection bar's app menu is popped up at its by-app button, its item texts are read, and
    // it is closed again.
    view->selectionBar()->appMenu()->popup(view->selectionBar()->byAppButton()->mapToGlobal(QPoint()));
    QStringList appMenu;
    for (QAction* a : view->selectionBar()->appMenu()->actions())
        appMenu << a->text();
    view->selectionBar()->appMenu()->close();
    isolates(appMenu.join(u'|'), spoof.appName, "selection bar's app menu");
    model().exitSelectionMode();

    // The section header of the app.
    model().setGroupMode(GroupMode::app);
    settle();
    const int header = headerRow(spoof.appName);
    ASSERT_GE(header, 0);
    isolates(NotificationRowDelegate::headerTitle(adapter()->entry(header)), spoof.appName, "section header");
    model().setGroupMode(GroupMode::none);
    settle();

    // The banner of a missing app.
    view->actions().openInApp(spoof);
    isolates(view->bannerView()->titleText() + view->bannerView()->subtitleText(), spoof.appName, "banner");

    // The preview sheet.
    clickRow(rowWithTitle(spoof.title));
    model().setShowPreview(true);
    NotificationPreviewSheet* sheet = view->previewSheet();
    ASSERT_NE(sheet, nullptr);
    isolates(sheet->windowTitle(), spoof.appName, "preview title bar");
    isolates(sheet->findChild<QLabel*>(QStringLiteral("previewAppName"))->text(), spoof.appName, "preview app name");
    isolates(sheet->titleText(), spoof.title, "preview title");
    clean(sheet->bodyText(), "preview body");
    clean(sheet->content()->toPlainText(), "preview text");
    isolates(sheet->openButton()->text(), spoof.appName, "preview open button");
    // The title starts with FSI and ends with PDI, so its direction cannot spill into the text
    // around it.
    EXPECT_EQ(sheet->titleText().front(), fsi);
    EXPECT_EQ(sheet->titleText().back(), pdi);

    // What is stored and copied stays as it came.
    sheet->copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), spoof.title + "\n" + spoof.body);
}

TEST_F(ArchiveWindowTest, AVeryLongAppNameIsShownByItsPrefixInMenusPickersBannersAndThePreview)
{
    // A banner without the usual separators is read whole as its app's name.
    CapturedNotification n = rows.first();
    n.appName = paragraph(150000, QStringLiteral("end")); // about 1 MB
    n.appBundleId = QStringLiteral("com.example.long");
    listener->setNotifications({ n, rows.at(1) });
    settle();
    // The first 40 characters stand for the name. prefix requires them to be shown in fewer than
    // 2000 characters.
    const QString start = n.appName.left(40);
    const auto prefix = [&](const QString& shown, const char* what) {
        EXPECT_LT(shown.size(), 2000) << what;
        EXPECT_TRUE(shown.contains(start)) << what;
    };

    const auto namingItems = [&](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            if (a->text().contains(start))
                out << a->text();
        return out;
    };
    std::unique_ptr<QMenu> menu(view->buildRowContextMenu(n, view.get()));
    const QStringList rowItems = namingItems(menu.get());
    // Two row-menu items name the app, opening it and deleting all from it, and each is checked
    // for the shortened name.
    ASSERT_EQ(rowItems.size(), 2) << "open in the app, delete all from the app";
    for (const QString& item : rowItems)
        prefix(item, "row menu");
    prefix(view->appPicker()->itemText(view->appPicker()->findData(n.appName)), "app picker");
    model().enterSelectionMode();
    QMenu* apps = view->selectionBar()->appMenu();
    apps->popup(view->selectionBar()->byAppButton()->mapToGlobal(QPoint()));
    const QStringList appItems = namingItems(apps);
    apps->close();
    ASSERT_EQ(appItems.size(), 1);
    prefix(appItems.first(), "selection bar's app menu");
    model().exitSelectionMode();
    view->actions().openInApp(n);
    prefix(view->bannerView()->titleText(), "banner title");
    prefix(view->bannerView()->subtitleText(), "banner subtitle");
    // The shortening is checked on the factory's own title as well as on the view.
    prefix(InlineBanner::deepLinkOpened(n.appName).title, "opened banner");

    clickRow(view->rowOf(n.id));
    model().setShowPreview(true);
    NotificationPreviewSheet* sheet = view->previewSheet();
    ASSERT_NE(sheet, nullptr);
    prefix(sheet->windowTitle(), "preview title bar");
    prefix(sheet->findChild<QLabel*>(QStringLiteral("previewAppName"))->text(), "preview app name");
    prefix(sheet->openButton()->text(), "preview open button");
}

namespace {

// The window in a given process time zone (set before the window is built).
class LocalDayTest : public ArchiveWindowTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The zone is a member, so it is set in the constructor before the fixture's SetUp builds the
    // window. It stays in force until the fixture object goes.
    bctest::ScopedTimeZone zone { GetParam() };
};

} // namespace

TEST_P(LocalDayTest, DaySectionsAndDayDeletionsFollowTheLocalDay)
{
    // 2026-03-29 is 23 hours long in Berlin; in Kolkata its local midnights are 18:30 UTC.
    const auto local = [](int day, int h, int m) { return QDateTime(QDate(2026, 3, day), QTime(h, m, 30)); };
    QList<CapturedNotification> edge;
    for (const auto& [title, when] : std::initializer_list<std::pair<const char*, QDateTime>> {
             { "before", local(28, 23, 59) }, { "first", local(29, 0, 0) }, { "last", local(29, 23, 59) }, { "after", local(30, 0, 0) } }) {
        CapturedNotification n = rows.first();
        n.title = QString::fromUtf8(title);
        n.timestamp = when;
        edge.append(n);
    }
    bcfixture::fillStore(store(), edge);
    // publishNewestPage refetches the store's newest page, so the four new rows enter the window.
    publishNewestPage();
    GroupingControl* grouping = view->groupingControl();
    mouseMove(grouping, grouping->segmentRect(GroupMode::date).center());
    mouseClick(grouping, grouping->segmentRect(GroupMode::date).center());
    settle();
    // The 29th holds first and last, one at each end of the local day. The 28th and the 30th hold
    // one row each, so each day boundary is checked.
    for (const auto& [key, count] : { std::pair { "2026-03-30", 1 }, { "2026-03-29", 2 }, { "2026-03-28", 1 } }) {
        const int header = headerRow(QString::fromLatin1(key));
        ASSERT_GE(header, 0) << key;
        EXPECT_EQ(adapter()->entry(header).count, count) << key;
    }

    // The row menu's day entry deletes that local day, wherever UTC puts it.
    const CapturedNotification last = rowNotif(rowWithTitle("last"));
    std::unique_ptr<QMenu> menu(view->buildRowContextMenu(last, view.get()));
    // The item is found by the 29th's day title. Triggering it removes first and last and leaves
    // the neighbouring days in place.
    QAction* day = actionNamed(menu.get(), L10n::format("contextMenu.deleteAllFromDate", model().dayTitle("2026-03-29")));
    ASSERT_NE(day, nullptr);
    day->trigger();
    waitUntilActionsDone();
    EXPECT_EQ(rowWithTitle("first"), -1);
    EXPECT_EQ(rowWithTitle("last"), -1);
    EXPECT_GE(rowWithTitle("before"), 0);
    EXPECT_GE(rowWithTitle("after"), 0);

    // A day header's menu does the same for its day.
    const int next = headerRow("2026-03-30");
    ASSERT_GE(next, 0);
    std::unique_ptr<QMenu> headerMenu(view->buildHeaderContextMenu(next, view.get()));
    headerMenu->actions().first()->trigger();
    waitUntilActionsDone();
    EXPECT_EQ(rowWithTitle("after"), -1);
    EXPECT_GE(rowWithTitle("before"), 0);
}

// Kolkata has a half-hour offset, Berlin starts summer time on the 29th, and Kiritimati is
// fourteen hours ahead of UTC. In each of them the local days fall apart from the UTC days.
INSTANTIATE_TEST_SUITE_P(Zones, LocalDayTest, ::testing::Values("Asia/Kolkata", "Europe/Berlin", "Pacific/Kiritimati"));
