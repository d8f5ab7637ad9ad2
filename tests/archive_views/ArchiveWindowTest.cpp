// Scenarios of the archive window driven through its widgets: search, pickers, grouping,
// empty states, paging, privacy reveal, row menus, preview, banner and keys.

#include "ArchiveViewHarness.h"

#include "archive/GroupingControl.h"
#include "archive/InlineBannerView.h"
#include "archive/NotificationPreviewSheet.h"
#include "archive/NotificationRowDelegate.h"
#include "archive/PlainButton.h"
#include "archive/SearchField.h"
#include "export/ExportOptionsSheet.h"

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
#include <QToolButton>

using namespace bc;
using namespace bctest;
using Kind = ArchiveViewItem::Kind;

namespace {

QWidget* shownListArea(ContentView& v)
{
    return static_cast<QStackedWidget*>(v.listView()->parentWidget())->currentWidget();
}

QStringList actionTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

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
    typeText(search->lineEdit(), "parc");
    EXPECT_EQ(model().searchText(), "parc");
    EXPECT_TRUE(search->clearButton()->isVisible());
    EXPECT_EQ(listedTitles(), QStringList({ "Your parcel is on its way" }));
    EXPECT_EQ(view->countLabel()->text(), L10n::format("toolbar.notifCount", qint64(1)));

    typeText(search->lineEdit(), "zzz");
    EXPECT_EQ(shownListArea(*view), view->noResultsState());

    search->clearButton()->click();
    EXPECT_EQ(model().searchText(), "");
    EXPECT_EQ(search->lineEdit()->text(), "");
    EXPECT_FALSE(search->clearButton()->isVisible());
    EXPECT_EQ(shownListArea(*view), list());
    EXPECT_EQ(listedTitles().size(), rows.size());
}

TEST_F(ArchiveWindowTest, AppAndSortPickersFilterAndOrderTheList)
{
    QComboBox* apps = view->appPicker();
    QStringList entries;
    for (int i = 0; i < apps->count(); ++i)
        entries << apps->itemText(i);
    EXPECT_EQ(entries.first(), L10n::text("toolbar.app.all"));
    EXPECT_EQ(entries.mid(1), model().availableApps());

    apps->setFocus();
    const int mail = apps->findData("Mail");
    while (apps->currentIndex() < mail)
        key(apps, Qt::Key_Down);
    EXPECT_EQ(model().selectedApp(), "Mail");
    for (const auto& e : adapter()->entries())
        EXPECT_EQ(e.notif.appName, "Mail");

    QComboBox* sort = view->sortPicker();
    sort->setFocus();
    key(sort, Qt::Key_Down);
    EXPECT_EQ(model().sortMode(), SortMode::oldest);
    EXPECT_EQ(listedTitles().first(), "Welcome to the beta");
    EXPECT_EQ(listedTitles().last(), "Invoice INV-20931 from Hosting Co.");
}

TEST_F(ArchiveWindowTest, GroupingShowsSectionsThatCollapseAndReopenOnModeChange)
{
    GroupingControl* grouping = view->groupingControl();
    mouseClick(grouping, grouping->segmentRect(GroupMode::app).center());
    ASSERT_EQ(model().groupMode(), GroupMode::app);
    const int slack = headerRow("Slack");
    ASSERT_GE(slack, 0);
    const ArchiveViewItem header = adapter()->entry(slack);
    EXPECT_EQ(header.count, 5);
    EXPECT_TRUE(header.hasIcon);
    EXPECT_TRUE(adapter()->entry(slack + 1).showDate) << "rows of app sections show their date";

    clickRow(slack);
    EXPECT_TRUE(model().isCollapsed("Slack"));
    const int collapsed = headerRow("Slack");
    EXPECT_EQ(adapter()->entry(collapsed).count, 5) << "a collapsed header keeps its count";
    EXPECT_NE(adapter()->entry(collapsed + 1).kind, Kind::Row) << "no rows under a collapsed header";

    mouseClick(grouping, grouping->segmentRect(GroupMode::date).center());
    EXPECT_EQ(model().groupMode(), GroupMode::date);
    EXPECT_TRUE(model().collapsedGroups().isEmpty()) << "switching the grouping expands every section";
    const int today = headerRow(model().dayKey(rows.first()));
    ASSERT_GE(today, 0);
    EXPECT_EQ(adapter()->entry(today).title, model().dayTitle(model().dayKey(rows.first())));
    EXPECT_FALSE(adapter()->entry(today).hasIcon);
    EXPECT_FALSE(adapter()->entry(today + 1).showDate) << "rows of day sections show the time only";

    // With an empty state shown, switching keeps what was collapsed.
    clickRow(today);
    ASSERT_FALSE(model().collapsedGroups().isEmpty());
    model().setSearchText("zzz");
    mouseClick(grouping, grouping->segmentRect(GroupMode::app).center());
    EXPECT_FALSE(model().collapsedGroups().isEmpty());
}

TEST_F(ArchiveWindowTest, StickyHeaderStaysOnTopWhileItsSectionScrolls)
{
    model().setGroupMode(GroupMode::app);
    settle();
    const int mail = headerRow("Mail");
    list()->scrollTo(adapter()->index(mail + 3), QAbstractItemView::PositionAtTop);
    settle();
    EXPECT_EQ(list()->stickyHeaderRow(), mail);
    // A click on the pinned header toggles its own section.
    mouseClick(list()->viewport(), QPoint(40, 6));
    EXPECT_TRUE(model().isCollapsed("Mail"));
}

TEST_F(ArchiveWindowTest, EmptyArchiveShowsWaitingStateWithoutExportOrTrash)
{
    listener->setNotifications({});
    settle();
    EXPECT_EQ(shownListArea(*view), view->waitingState());
    EXPECT_FALSE(view->exportButton()->isVisible());
    EXPECT_FALSE(view->trashButton()->isVisible());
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
    view->actions().refreshTotalCount();
    settle();
    ASSERT_EQ(adapter()->entries().last().kind, Kind::LoadOlder);
    EXPECT_EQ(view->countLabel()->text(), L10n::format("toolbar.notifCount.truncated", qint64(500), qint64(526)));

    const int loadRow = int(adapter()->entries().size()) - 1;
    list()->scrollToBottom();
    settle();
    clickRow(loadRow);
    EXPECT_EQ(model().loadedCount(), 526);
    EXPECT_NE(adapter()->entries().last().kind, Kind::LoadOlder);
    EXPECT_EQ(view->countLabel()->text(), L10n::format("toolbar.notifCount", qint64(526)));
}

TEST_F(ArchiveWindowTest, PinningDeepInALongListKeepsTheReadingPosition)
{
    bcfixture::fillStore(store(), bcfixture::generatedPage(1500, now.addDays(-20), 60));
    view->actions().loadOlder();
    view->actions().loadOlder();
    ASSERT_EQ(model().loadedCount(), 1500);
    ASSERT_TRUE(waitUntil([&] { return list()->verticalScrollBar()->maximum() > 50000; }));
    QScrollBar* bar = list()->verticalScrollBar();
    bar->setValue(40000);
    const int row = list()->indexAt(QPoint(20, list()->viewport()->height() / 2)).row();
    const CapturedNotification n = rowNotif(row);
    view->actions().togglePin(n);
    waitUntil([&] { return bar->value() == 40000; });
    ASSERT_EQ(bar->value(), 40000) << "max " << bar->maximum();
    EXPECT_TRUE(rowNotif(rowWithTitle(n.title)).pinned);
}

TEST_F(ArchiveWindowTest, MaskedRowRevealsOnFirstClickAndFocusesOnTheNext)
{
    const int jonas = rowWithTitle("Jonas");
    const CapturedNotification n = rowNotif(jonas);
    ASSERT_TRUE(adapter()->isMasked(n));
    EXPECT_EQ(adapter()->toolTip(adapter()->entry(jonas)), L10n::text("row.clickToReveal"));
    const int maskedHeight = list()->entryRect(jonas).height();

    clickRow(jonas);
    EXPECT_FALSE(adapter()->isMasked(n));
    EXPECT_FALSE(model().focusedNotifId().has_value()) << "the reveal uses the click up";
    EXPECT_GT(list()->entryRect(jonas).height(), maskedHeight - 1);

    clickRow(jonas);
    EXPECT_EQ(model().focusedNotifId(), n.id);

    // Privacy off and on again masks it anew; selection mode never masks.
    prefs().setPrivacyApps({});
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
    EXPECT_EQ(actionTexts(menu.get()),
        QStringList({ L10n::text("contextMenu.unpinNotification"), "-", L10n::text("contextMenu.copyNotification"),
            L10n::format("contextMenu.openInApp", QStringLiteral("Mail")), "-", L10n::text("contextMenu.deleteThis"), "-",
            L10n::format("contextMenu.deleteAllFrom", QStringLiteral("Mail")),
            L10n::format("contextMenu.deleteAllFromDate", day) }));

    actionNamed(menu.get(), L10n::text("contextMenu.copyNotification"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), n.title + "\n" + n.body);

    actionNamed(menu.get(), L10n::text("contextMenu.unpinNotification"))->trigger();
    settle();
    EXPECT_FALSE(rowNotif(rowWithTitle(n.title)).pinned);

    std::unique_ptr<QMenu> again(view->buildRowContextMenu(rowNotif(rowWithTitle(n.title)), view.get()));
    actionNamed(again.get(), L10n::format("contextMenu.deleteAllFrom", QStringLiteral("Mail")))->trigger();
    settle();
    EXPECT_EQ(store().countApp("Mail"), 0);
    for (const auto& e : adapter()->entries())
        EXPECT_NE(e.notif.appName, "Mail");

    model().enterSelectionMode();
    std::unique_ptr<QMenu> none(view->buildRowContextMenu(rowNotif(0), view.get()));
    EXPECT_TRUE(none->isEmpty()) << "no menu items in selection mode";
}

TEST_F(ArchiveWindowTest, RightClickOpensTheRowMenu)
{
    const int row = rowWithTitle("Mum");
    list()->scrollTo(adapter()->index(row));
    settle();
    const QPoint p = list()->entryRect(row).center();
    QContextMenuEvent e(QContextMenuEvent::Mouse, p, list()->viewport()->mapToGlobal(p));
    QApplication::sendEvent(list()->viewport(), &e);
    ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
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
    ASSERT_LT(adapter()->entry(slack).count, 5);
    std::unique_ptr<QMenu> menu(view->buildHeaderContextMenu(slack, view.get()));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), L10n::format("contextMenu.deleteAllCount", qint64(5)));
    menu->actions().first()->trigger();
    EXPECT_EQ(store().countApp("Slack"), 0);

    model().setGroupMode(GroupMode::date);
    settle();
    const QString day = model().dayKey(model().page().first());
    std::unique_ptr<QMenu> dayMenu(view->buildHeaderContextMenu(headerRow(day), view.get()));
    EXPECT_EQ(dayMenu->actions().first()->text(), L10n::format("contextMenu.deleteAllCount", qint64(store().countDay(day))));
}

TEST_F(ArchiveWindowTest, SingleClickFocusesDoubleClickOpensAndTheBannerTimesOut)
{
    const int row = rowWithTitle("Mum");
    const CapturedNotification n = rowNotif(row);
    clickRow(row);
    EXPECT_EQ(model().focusedNotifId(), n.id);
    clickRow(row);
    EXPECT_EQ(model().focusedNotifId(), n.id) << "a second click keeps the focus";

    // Messages is not installed: the warning banner shows for 4 s.
    clickRow(row, true);
    ASSERT_TRUE(view->bannerView()->isVisible());
    EXPECT_EQ(view->bannerView()->titleText(), L10n::format("banner.notInstalled.title", QStringLiteral("Messages")));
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
    key(view.get(), Qt::Key_Space, Qt::NoModifier, " ");
    ASSERT_TRUE(model().showPreview());
    NotificationPreviewSheet* sheet = view->previewSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->titleLabel()->text(), n.title);
    EXPECT_EQ(sheet->bodyLabel()->text(), n.body);
    EXPECT_EQ(sheet->bodyLabel()->textFormat(), Qt::PlainText);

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
    EXPECT_EQ(model().focusedNotifId(), n.id);
    EXPECT_EQ(view->previewSheet(), nullptr);

    // The focused row is deleted: a later single click on another row only focuses it.
    model().setShowPreview(true);
    ASSERT_NE(view->previewSheet(), nullptr);
    view->actions().deleteNotification(n);
    settle();
    EXPECT_EQ(view->previewSheet(), nullptr);
    EXPECT_FALSE(model().showPreview());
    clickRow(rowWithTitle("Mum"));
    settle();
    EXPECT_EQ(view->previewSheet(), nullptr);
}

TEST_F(ArchiveWindowTest, PreviewOfAnEmptyNotificationCopiesNothingAndStaysOpen)
{
    CapturedNotification empty;
    empty.appBundleId = "";
    empty.appName = "Settings";
    empty.timestamp = now;
    NotificationPreviewSheet sheet(empty, view.get());
    sheet.open();
    QApplication::clipboard()->setText("before");
    sheet.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_FALSE(sheet.openButton()->isEnabled()) << "no app to open without a bundle identifier";
    EXPECT_NE(sheet.findChild<QLabel*>("previewEmpty"), nullptr);
}

TEST_F(ArchiveWindowTest, SpaceAndEscapeActOnlyWhileTheArchiveIsActive)
{
    const int row = rowWithTitle("Mum");
    clickRow(row);
    ASSERT_TRUE(model().focusedNotifId().has_value());

    // Typing in the archive's own search field: Space previews the focused row, types nothing.
    view->searchField()->lineEdit()->setFocus();
    key(view.get(), Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_TRUE(model().showPreview());
    EXPECT_EQ(view->searchField()->lineEdit()->text(), "");
    activate(view.get());
    view->searchField()->lineEdit()->setFocus();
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
    EXPECT_TRUE(model().focusedNotifId().has_value());
}

TEST_F(ArchiveWindowTest, OutsideTextIsNeverReadAsMarkup)
{
    CapturedNotification evil = rows.first();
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
    EXPECT_EQ(view->previewSheet()->titleLabel()->text(), evil.title);
    EXPECT_EQ(view->appPicker()->itemText(1), evil.appName);
    const QString tip = adapter()->data(adapter()->index(0), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains("&lt;i&gt;App&lt;/i&gt;")) << tip.toStdString();
}

TEST_F(ArchiveWindowTest, CopyShortcutCopiesTheFocusedRowOnly)
{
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
