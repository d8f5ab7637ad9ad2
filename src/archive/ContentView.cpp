/*
 * Builds the archive window's widgets and keeps them in step with an ArchiveWindowState it owns.
 * The constructor creates the banner strip, the actions object and the key filter, lays out the
 * header, toolbar, selection bar and stacked list area, connects signals, and then runs each
 * refresh once so the first frame matches the model. User input goes into the model's setters. The
 * model's change signals drive the refresh methods: pickers, count label, header mode, list state,
 * list rebuild, preview, export sheet and confirmations. Rows are built as ArchiveListAdapter
 * entries and drawn by ArchiveListView. The preview, export sheet and confirmation box are opened
 * and closed as model flags change, and closing one by hand clears its flag again.
 */
#include "archive/ContentView.h"

#include "archive/ArchiveActions.h"
#include "archive/ArchiveKeyFilter.h"
#include "archive/ArchiveListAdapter.h"
#include "archive/ArchiveListView.h"
#include "archive/GroupingControl.h"
#include "archive/InlineBannerStrip.h"
#include "archive/InlineBannerView.h"
#include "archive/NotificationPreviewSheet.h"
#include "archive/NotificationRowDelegate.h"
#include "archive/SearchField.h"
#include "archive/SelectionBar.h"
#include "capture/NotificationListener.h"
#include "export/ExportEntry.h"
#include "platform/Clock.h"
#include "platform/L10n.h"
#include "store/CofraStore.h"
#include "store/PreferencesStore.h"
#include "ui/OutsideText.h"
#include "ui/PlainButton.h"
#include "ui/ViewStyle.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

namespace bc {

namespace {

// A one-pixel rule. The object name "divider" is how applyPaletteColours finds it to tint it, and
// auto-fill is needed so the palette's Window colour actually paints it.
QWidget* hDivider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    return line;
}

// The short upright separator between toolbar groups. It uses the same "divider" name so the
// palette pass tints it along with the horizontal rules.
QWidget* vDivider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFixedSize(1, px(16));
    line->setAutoFillBackground(true);
    return line;
}

// Doubles each ampersand so QAction shows it literally instead of taking it as a mnemonic marker.
// For example, "A&B" becomes "A&&B" and displays as "A&B". The string is taken by value, so only
// this copy is changed.
QString menuText(QString s) { return s.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// A picker of the toolbar: as wide as the design wants while there is room, narrower down to
// `least` when the window is narrow, so the grouping control and the count keep their size.
// Without a `least`, it gives way only down to the width of its longest entry.
class ToolbarPicker : public QComboBox {
public:
    // Horizontally Preferred, so the layout may shrink the picker from sizeHint down to
    // minimumSizeHint; its height stays fixed.
    ToolbarPicker(int preferred, std::optional<int> least, QWidget* parent)
        : QComboBox(parent), m_preferred(preferred), m_least(least)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // The preferred width ignores the contents; only the height comes from the combo box itself.
    QSize sizeHint() const override { return { m_preferred, QComboBox::sizeHint().height() }; }
    QSize minimumSizeHint() const override
    {
        // With no `least`, the floor is the smaller of the preferred width and the content width.
        // With a preferred width of 120, entries needing 95 give a floor of 95, while entries
        // needing 150 give 120.
        const int least = m_least.value_or(std::min(m_preferred, QComboBox::sizeHint().width()));
        return { least, QComboBox::minimumSizeHint().height() };
    }

private:
    int m_preferred;
    std::optional<int> m_least;
};

} // namespace

// Uses the shared store, shared preferences and system clock; the other constructor lets callers
// pass their own.
ContentView::ContentView(NotificationListener& listener, QWidget* parent)
    : ContentView(listener, CofraStore::shared(), PreferencesStore::shared(), Clock::system(), parent)
{
}

// The model is created in the initializer list so that every child built in the body can be handed
// a reference to it.
ContentView::ContentView(NotificationListener& listener, CofraStore& store, PreferencesStore& prefs, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_prefs(prefs)
    , m_clock(clock)
    , m_model(std::make_unique<ArchiveWindowState>(listener))
{
    setObjectName(QStringLiteral("archiveContent"));
    // The banner strip must exist before the actions object, which takes it by reference.
    m_banner = new InlineBannerStrip(m_clock, this);
    m_actions = new ArchiveActions(*m_model, m_store, *m_banner, m_clock, this);
    // The key filter gets a function rather than a list, so each call sees the current preview
    // sheet (null while none is open).
    m_keys = new ArchiveKeyFilter(*m_model, [this] { return QList<QWidget*> { this, m_preview.data() }; }, this);
    // Widgets must exist before connectModel wires them. The refreshes that follow bring in the
    // initial state, for which no change signal will ever fire.
    buildUi();
    connectModel();
    rebuildList();
    refreshAppPicker();
    refreshCountLabel();
    refreshHeaderMode();
    refreshListState();
    // Runs last because it touches labels, dividers, empty states and the list built above.
    applyPaletteColours();
}

ContentView::~ContentView()
{
    // Sheets and dialogs are children; close them while the model still exists.
    delete m_preview.data();
    // Members are destroyed after this body, and the QWidget base deletes the remaining children
    // after that, so anything still holding the model has to go here.
    m_exportSheet.destroy();
    delete m_confirm.data();
    delete m_selectionBar;
    // Cleared because the selection bar's pointer is raw and would otherwise dangle for the rest
    // of teardown.
    m_selectionBar = nullptr;
}

// --- layout -------------------------------------------------------------------------------------

void ContentView::buildUi()
{
    setMinimumSize(px(600), px(400));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Auto-fill lets the Window colour set in applyPaletteColours paint the header background.
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("archiveHeader"));
    m_header->setAutoFillBackground(true);
    auto* header = new QVBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);

    m_searchRow = new QWidget(m_header);
    auto* searchLayout = new QHBoxLayout(m_searchRow);
    searchLayout->setContentsMargins(px(12), px(10), px(12), px(8));
    searchLayout->setSpacing(px(8));
    m_search = new SearchField(m_searchRow);
    searchLayout->addWidget(m_search);
    header->addWidget(m_searchRow);
    m_searchDivider = hDivider(m_header);
    header->addWidget(m_searchDivider);

    m_toolbarRow = buildToolbarRow();
    header->addWidget(m_toolbarRow);
    // Shares the header with the search and toolbar rows; refreshHeaderMode shows either the bar
    // or those rows.
    m_selectionBar = new SelectionBar(*m_model, m_header);
    header->addWidget(m_selectionBar);
    root->addWidget(m_header);
    root->addWidget(hDivider(this));

    m_bannerView = new InlineBannerView(this);
    m_bannerView->setObjectName(QStringLiteral("inlineBanner"));
    m_bannerView->bind(*m_banner);
    root->addWidget(m_bannerView);

    // Holds three pages (waiting, no results, list), and refreshListState picks which one is
    // current.
    m_listArea = new QStackedWidget(this);
    m_waiting = buildEmptyState(QStringLiteral("bell.slash"), QStringLiteral("cofra.empty.waiting"), QStringLiteral("waitingState"));
    m_noResults = buildEmptyState(QStringLiteral("magnifyingglass"), QStringLiteral("cofra.empty.noResults"), QStringLiteral("noResultsState"));
    m_adapter = new ArchiveListAdapter(m_prefs, this);
    m_list = new ArchiveListView(*m_adapter, m_listArea);
    m_listArea->addWidget(m_waiting);
    m_listArea->addWidget(m_noResults);
    m_listArea->addWidget(m_list);
    // A stretch of 1 gives the list area all the height left below the header and banner.
    root->addWidget(m_listArea, 1);

    // Copy of the focused row; the search field keeps its own copy while it has the focus.
    auto* copy = new QShortcut(QKeySequence::Copy, this);
    // Window context fires whenever this widget's window is active, not only when this widget has
    // the focus.
    copy->setContext(Qt::WindowShortcut);
    connect(copy, &QShortcut::activated, this, [this] { m_actions->copyFocusedNotification(); });
}

QWidget* ContentView::buildToolbarRow()
{
    auto* bar = new QWidget(m_header);
    bar->setObjectName(QStringLiteral("toolbarRow"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(px(12), px(8), px(12), px(8));
    row->setSpacing(0);

    // Each caption is also kept in m_captions so the palette pass can give it the secondary text
    // colour.
    auto caption = [&](const char* key) {
        auto* l = new QLabel(L10n::text(key), bar);
        l->setTextFormat(Qt::PlainText);
        l->setFont(ViewStyle::font(11));
        l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_captions.append(l);
        return l;
    };

    // App filter
    auto* app = new QHBoxLayout;
    app->setSpacing(px(4));
    app->addWidget(caption("toolbar.app.label"));
    // The app picker may narrow to px(72) when the window is tight and never grows past px(180),
    // so long app names cannot crowd the grouping control or the count.
    m_appPicker = new ToolbarPicker(px(160), px(72), bar);
    m_appPicker->setObjectName(QStringLiteral("appPicker"));
    m_appPicker->setMaximumWidth(px(180));
    m_appPicker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_appPicker->setFont(ViewStyle::font(12));
    app->addWidget(m_appPicker);
    app->setContentsMargins(0, 0, px(12), 0);
    row->addLayout(app);
    row->addWidget(vDivider(bar));

    // Sort
    auto* sort = new QHBoxLayout;
    sort->setSpacing(px(4));
    sort->setContentsMargins(px(12), 0, px(12), 0);
    sort->addWidget(caption("toolbar.sort.label"));
    // With no floor given, the sort picker shrinks only to the smaller of px(120) and its content
    // width.
    m_sortPicker = new ToolbarPicker(px(120), std::nullopt, bar);
    m_sortPicker->setObjectName(QStringLiteral("sortPicker"));
    m_sortPicker->setMaximumWidth(px(140));
    m_sortPicker->setFont(ViewStyle::font(12));
    // The item data holds each mode's raw value. The activated handler turns it back with
    // sortModeFromRaw, and the sortModeChanged handler finds it with findData.
    for (SortMode m : allSortModes())
        m_sortPicker->addItem(L10n::text(titleKey(m)), rawValue(m));
    sort->addWidget(m_sortPicker);
    row->addLayout(sort);
    row->addWidget(vDivider(bar));

    // Grouping
    auto* group = new QHBoxLayout;
    group->setSpacing(px(6));
    group->setContentsMargins(px(12), 0, px(12), 0);
    group->addWidget(caption("toolbar.group.label"));
    m_grouping = new GroupingControl(bar);
    group->addWidget(m_grouping);
    row->addLayout(group);
    row->addSpacing(px(8));
    // The stretch pushes the count and the action buttons to the right edge.
    row->addStretch(1);

    // Count and actions
    auto* actions = new QHBoxLayout;
    actions->setSpacing(px(10));
    m_countLabel = new QLabel(bar);
    m_countLabel->setObjectName(QStringLiteral("countLabel"));
    m_countLabel->setTextFormat(Qt::PlainText);
    m_countLabel->setFont(ViewStyle::monoDigitFont(11));
    m_countLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    actions->addWidget(m_countLabel);
    // Visibility of this and the trash button is set by refreshListState.
    m_exportButton = new PlainButton(QStringLiteral("square.and.arrow.up"), QString(), bar);
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    m_exportButton->setToolTip(L10n::text("toolbar.export.help"));
    m_exportButton->setAccessibleName(L10n::text("toolbar.export.help"));
    m_exportButton->setFixedSize(px(24), px(22));
    actions->addWidget(m_exportButton);
    m_trashButton = new PlainButton(QStringLiteral("trash"), QString(), bar);
    m_trashButton->setObjectName(QStringLiteral("trashButton"));
    m_trashButton->setToolTip(L10n::text("toolbar.delete.help"));
    m_trashButton->setAccessibleName(L10n::text("toolbar.delete.help"));
    m_trashButton->setFixedSize(px(24), px(22));
    actions->addWidget(m_trashButton);
    row->addLayout(actions);
    return bar;
}

// The symbol is stored as a dynamic property rather than drawn now; applyPaletteColours renders
// and re-tints the pixmap whenever the palette changes.
QWidget* ContentView::buildEmptyState(const QString& symbol, const QString& textKey, const QString& name)
{
    auto* w = new QWidget(this);
    w->setObjectName(name);
    auto* col = new QVBoxLayout(w);
    col->addStretch(1);
    auto* icon = new QLabel(w);
    icon->setObjectName(QStringLiteral("emptyIcon"));
    icon->setProperty("symbol", symbol);
    icon->setAlignment(Qt::AlignCenter);
    col->addWidget(icon);
    col->addSpacing(px(8));
    auto* text = new QLabel(L10n::text(textKey), w);
    text->setObjectName(QStringLiteral("emptyText"));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(ViewStyle::font(13));
    col->addWidget(text);
    col->addStretch(1);
    return w;
}

// Derives every colour from the widget's current palette, so a light/dark switch only needs this
// to run again. It is called from the constructor and on PaletteChange.
void ContentView::applyPaletteColours()
{
    const QPalette pal = palette();
    QPalette header = m_header->palette();
    header.setColor(QPalette::Window, ViewStyle::windowBackground(pal));
    m_header->setPalette(header);
    // Found by object name, so dividers inside the toolbar row are coloured too. Each gets
    // WindowText at 12% alpha.
    for (QWidget* line : findChildren<QWidget*>(QStringLiteral("divider"))) {
        QPalette lp = line->palette();
        lp.setColor(QPalette::Window, ViewStyle::withAlpha(pal.color(QPalette::WindowText), 0.12));
        line->setPalette(lp);
    }
    auto secondary = [&](QLabel* l) {
        QPalette lp = l->palette();
        lp.setColor(QPalette::WindowText, ViewStyle::secondary(pal));
        l->setPalette(lp);
    };
    for (QLabel* l : m_captions)
        secondary(l);
    secondary(m_countLabel);
    for (QWidget* state : { m_waiting, m_noResults }) {
        auto* icon = state->findChild<QLabel*>(QStringLiteral("emptyIcon"));
        // Rendered at the device pixel ratio so the icon stays sharp on high-density screens.
        icon->setPixmap(ViewStyle::tinted(icon->property("symbol").toString(), px(32), ViewStyle::secondary(pal), devicePixelRatioF()));
        secondary(state->findChild<QLabel*>(QStringLiteral("emptyText")));
    }
    QPalette lp = m_list->palette();
    lp.setColor(QPalette::Base, ViewStyle::windowBackground(pal));
    m_list->setPalette(lp);
}

void ContentView::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // The guard skips palette changes that arrive while m_header is still unset, before the
    // widgets this method colours exist.
    if (e->type() == QEvent::PaletteChange && m_header)
        applyPaletteColours();
}

// --- wiring -------------------------------------------------------------------------------------

void ContentView::connectModel()
{
    ArchiveWindowState& m = *m_model;

    // Search
    connect(m_search, &SearchField::textEdited, this, [this](const QString& t) { m_model->setSearchText(t); });
    connect(&m, &ArchiveWindowState::searchTextChanged, this, [this] { m_search->setText(m_model->searchText()); });

    // Pickers
    connect(m_appPicker, &QComboBox::activated, this, [this](int index) {
        // Ignored while refreshAppPicker rewrites the items. The item data holds the full app
        // name, since the shown text may be shortened.
        if (!m_updatingPickers)
            m_model->setSelectedApp(m_appPicker->itemData(index).toString());
    });
    connect(m_sortPicker, &QComboBox::activated, this, [this](int index) {
        // An unknown raw value yields no mode and leaves the sort unchanged.
        if (auto mode = sortModeFromRaw(m_sortPicker->itemData(index).toString()))
            m_model->setSortMode(*mode);
    });
    connect(&m, &ArchiveWindowState::selectedAppChanged, this, &ContentView::refreshAppPicker);
    connect(&m, &ArchiveWindowState::sortModeChanged, this, [this] {
        m_sortPicker->setCurrentIndex(m_sortPicker->findData(rawValue(m_model->sortMode())));
    });
    connect(m_grouping, &GroupingControl::modeClicked, this, [this](GroupMode mode) { m_model->setGroupMode(mode); });
    connect(&m, &ArchiveWindowState::groupModeChanged, this, &ContentView::onGroupModeChanged);

    // Toolbar buttons
    connect(m_exportButton, &QToolButton::clicked, this, [this] { m_model->setShowExportSheet(true); });
    connect(m_trashButton, &QToolButton::clicked, this, [this] { m_model->enterSelectionMode(); });

    // A new search text, app filter or sort makes a new list: it is shown from its top.
    for (auto changed : { &ArchiveWindowState::searchTextChanged, &ArchiveWindowState::selectedAppChanged,
             &ArchiveWindowState::sortModeChanged })
        connect(&m, changed, this, [this] { m_showTopOnRebuild = true; });

    // The list and its derived texts
    // A new page is always followed by listChanged, which rebuilds the list.
    connect(&m, &ArchiveWindowState::pageChanged, this, &ContentView::refreshAppPicker);
    // The preview is synced last because previewItem returns nothing once the focused row no
    // longer passes the filter, and that must close the sheet.
    connect(&m, &ArchiveWindowState::listChanged, this, [this] {
        refreshCountLabel();
        refreshListState();
        rebuildList();
        syncPreview();
    });
    connect(&m, &ArchiveWindowState::collapsedGroupsChanged, this, &ContentView::rebuildList);
    connect(&m, &ArchiveWindowState::cofraTotalCountChanged, this, [this] {
        refreshCountLabel();
        // Of the list, only the load-older button at its end follows the count.
        const auto& entries = m_adapter->entries();
        const bool shown = !entries.isEmpty() && entries.last().kind == ArchiveListEntry::Kind::loadOlder;
        const bool wanted = m_model->listState() == ArchiveWindowState::ListState::list && m_model->countIsTruncated();
        // For example, with 500 rows loaded, the total rising from 500 to 501 makes the list
        // truncated, so the button is wanted but not shown and the list is rebuilt. Any other
        // count change only updates the label.
        if (shown != wanted)
            rebuildList();
    });
    connect(&m, &ArchiveWindowState::selectionModeChanged, this, [this] {
        refreshHeaderMode();
        // Entering or leaving selection mode swaps the header rows and pushes the current
        // selection to the adapter.
        refreshSelection();
    });
    connect(&m, &ArchiveWindowState::selectedIdsChanged, this, &ContentView::refreshSelection);
    connect(&m, &ArchiveWindowState::focusedNotifIdChanged, this, [this] {
        // Only the adapter's focused id changes; the entries are not rebuilt.
        m_adapter->setFocusedId(m_model->focusedNotifId());
        syncPreview();
    });
    connect(&m, &ArchiveWindowState::showPreviewChanged, this, &ContentView::syncPreview);
    connect(&m, &ArchiveWindowState::showExportSheetChanged, this, &ContentView::syncExportSheet);
    connect(&m, &ArchiveWindowState::showDeleteSelectedConfirmChanged, this, &ContentView::syncConfirmations);
    connect(&m, &ArchiveWindowState::showDeleteAllConfirmChanged, this, &ContentView::syncConfirmations);

    // Rows and headers
    connect(m_list, &ArchiveListView::singleTap, this, [this](const CapturedNotification& n) { m_model->handleSingleTap(n); });
    // Keys move the focus along the list; in selection mode they only move through it.
    connect(m_list, &ArchiveListView::keyMovedTo, this, [this](const CapturedNotification& n) {
        // In selection mode the model's focus is left as it was.
        if (!m_model->selectionMode())
            m_model->setFocusedNotifId(n.id);
    });
    connect(m_list, &ArchiveListView::doubleTap, this, [this](const CapturedNotification& n) { m_actions->handleDoubleTap(n); });
    connect(m_list, &ArchiveListView::toggleSelection, this, [this](const CapturedNotification& n) { m_model->toggleSelection(n); });
    connect(m_list, &ArchiveListView::loadOlderClicked, this, [this] { m_actions->loadOlder(); });
    connect(m_list, &ArchiveListView::headerToggled, this, [this](int row) {
        // Copies: the toggle rebuilds the list the header lives in.
        const QString key = m_adapter->entry(row).groupKey;
        const bool collapsed = m_adapter->entry(row).collapsed;
        m_model->toggleGroupCollapse(key, collapsed);
    });
    connect(m_list, &ArchiveListView::headerSelectClicked, this, [this](int row) {
        const ArchiveListEntry h = m_adapter->entry(row);
        // A click selects the whole group unless every row is already selected, in which case it
        // deselects them all. With 3 of 5 selected, the click selects all 5.
        if (m_adapter->selectedCountOf(h) == h.count)
            m_model->deselectAllInGroup(h.items);
        else
            m_model->selectAllInGroup(h.items);
    });
    connect(m_list, &ArchiveListView::rowContextMenu, this, [this](int row, const QPoint& global) {
        QMenu* menu = buildRowContextMenu(m_adapter->entry(row).notif, this);
        // The menu frees itself once closed. The row menu is empty in selection mode, and an empty
        // menu is deleted instead of shown.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (menu->isEmpty())
            delete menu;
        else
            menu->popup(global);
    });
    connect(m_list, &ArchiveListView::headerContextMenu, this, [this](int row, const QPoint& global) {
        QMenu* menu = buildHeaderContextMenu(row, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The header menu always holds its one delete action, so it is popped without a check.
        menu->popup(global);
    });
}

void ContentView::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Each time the window is shown, the total is re-read and the key filter installed.
    m_actions->refreshTotalCount();
    m_keys->install();
}

// --- derived presentation -------------------------------------------------------------------------

void ContentView::refreshAppPicker()
{
    m_updatingPickers = true;
    const QStringList apps = m_model->availableApps();
    QStringList current;
    // Index 0 is the "All" entry, so only the app entries after it are compared with the model's
    // list.
    for (int i = 1; i < m_appPicker->count(); ++i)
        current << m_appPicker->itemData(i).toString();
    // Items are rewritten only when the app list differs or the picker is still empty. The empty
    // check covers the first call, where both lists are empty and would compare equal.
    if (current != apps || m_appPicker->count() == 0) {
        m_appPicker->clear();
        m_appPicker->addItem(L10n::text("toolbar.app.all"), ArchiveWindowState::kAllApps);
        for (const QString& a : apps)
            m_appPicker->addItem(ui::outsideText(a, ui::Lines::single, ui::kNameChars), a);
    }
    // If the selected app is not among the items, findData gives -1 and the combo shows no current
    // item.
    m_appPicker->setCurrentIndex(m_appPicker->findData(m_model->selectedApp()));
    m_updatingPickers = false;
}

void ContentView::refreshCountLabel() { m_countLabel->setText(m_model->countLabel()); }

void ContentView::refreshHeaderMode()
{
    const bool selecting = m_model->selectionMode();
    // The search row, its divider and the toolbar hide while the selection bar shows, and the
    // reverse when selection mode ends.
    m_searchRow->setVisible(!selecting);
    m_searchDivider->setVisible(!selecting);
    m_toolbarRow->setVisible(!selecting);
    m_selectionBar->setVisible(selecting);
    m_adapter->setSelectionMode(selecting);
    if (selecting)
        m_selectionBar->refresh();
}

void ContentView::refreshListState()
{
    const bool hasPage = m_model->loadedCount() > 0;
    // These depend on the page having rows, not on the filter, so they stay visible in the
    // no-results state.
    m_exportButton->setVisible(hasPage);
    m_trashButton->setVisible(hasPage);
    switch (m_model->listState()) {
    case ArchiveWindowState::ListState::waiting:
        m_listArea->setCurrentWidget(m_waiting);
        break;
    case ArchiveWindowState::ListState::noResults:
        m_listArea->setCurrentWidget(m_noResults);
        break;
    case ArchiveWindowState::ListState::list:
        m_listArea->setCurrentWidget(m_list);
        break;
    }
}

void ContentView::refreshSelection() { m_adapter->setSelectedIds(m_model->selectedIds()); }

void ContentView::onGroupModeChanged()
{
    // The model expands every section itself when the list is shown.
    m_grouping->setMode(m_model->groupMode());
    // A new grouping is shown from its top, like a new search or sort.
    m_showTopOnRebuild = true;
    rebuildList();
}

void ContentView::rebuildList()
{
    // Built in the room of the list before last.
    QList<ArchiveListEntry> entries = m_adapter->takeSpareEntries();
    if (m_model->listState() == ArchiveWindowState::ListState::list) {
        // Only the list state gets entries; waiting and no results leave the adapter empty.
        m_model->entries(entries);
        if (m_model->countIsTruncated())
            entries.emplaceBack().kind = ArchiveListEntry::Kind::loadOlder;
    } else {
        entries = {};
    }
    // A list rebuilt in place (capture, pin, deletion, collapsed section) keeps the entry the
    // user reads where it is.
    const ArchiveListView::ReadingPosition keep =
        m_showTopOnRebuild ? ArchiveListView::ReadingPosition {} : m_list->readingPosition();
    // Cleared here so a reset to the top applies to one rebuild only.
    m_showTopOnRebuild = false;
    // Mode, selection and focus are set before the entries so the new rows are drawn with the
    // current values.
    m_adapter->setSelectionMode(m_model->selectionMode());
    m_adapter->setSelectedIds(m_model->selectedIds());
    m_adapter->setFocusedId(m_model->focusedNotifId());
    m_adapter->setEntries(std::move(entries));
    m_list->relayout(keep);
}

// A linear scan over the shown entries that matches only row entries. It returns -1 when the row
// is not listed, for example when its group is collapsed or it is filtered out.
int ContentView::rowOf(const QUuid& id) const
{
    const auto& entries = m_adapter->entries();
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).kind == ArchiveListEntry::Kind::row && entries.at(i).notif.id == id)
            return i;
    return -1;
}

// --- menus --------------------------------------------------------------------------------------

QMenu* ContentView::buildRowContextMenu(const CapturedNotification& n, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("rowContextMenu"));
    // In selection mode the menu is returned empty, and the rowContextMenu handler deletes it
    // unshown.
    if (m_model->selectionMode())
        return menu;
    const QPalette pal = palette();
    const QColor normal = pal.color(QPalette::WindowText);
    const QColor red = ViewStyle::destructive(pal);
    // Destructive actions get a red icon and a "destructive" property. Each action's handler
    // captures the notification by value, so it still works after the list is rebuilt.
    auto add = [&](const QString& text, const QString& symbol, bool destructive, std::function<void()> fn) {
        QAction* a = menu->addAction(ViewStyle::tintedIcon(symbol, destructive ? red : normal), menuText(text));
        a->setProperty("destructive", destructive);
        connect(a, &QAction::triggered, this, std::move(fn));
        return a;
    };
    add(L10n::text(n.pinned ? "contextMenu.unpinNotification" : "contextMenu.pinNotification"),
        n.pinned ? QStringLiteral("pin.slash") : QStringLiteral("pin"), false, [this, n] { m_actions->togglePin(n); });
    menu->addSeparator();
    add(L10n::text("contextMenu.copyNotification"), QStringLiteral("doc.on.doc"), false, [this, n] { m_actions->copyNotification(n); });
    // Shortened only for display; deleteAllFrom is given the full app name.
    const QString appName = ui::outsideText(n.appName, ui::Lines::single, ui::kNameChars);
    add(L10n::format("contextMenu.openInApp", appName), QStringLiteral("arrow.up.forward.app"), false, [this, n] { m_actions->openInApp(n); });
    menu->addSeparator();
    add(L10n::text("contextMenu.deleteThis"), QStringLiteral("trash"), true, [this, n] { m_actions->deleteNotification(n); });
    menu->addSeparator();
    add(L10n::format("contextMenu.deleteAllFrom", appName), QStringLiteral("trash.fill"), true,
        [this, name = n.appName] { m_actions->deleteAllFrom(name); });
    // The day key comes from the model's zone, the same one used to group rows by day.
    const QString day = m_model->dayKey(n);
    add(L10n::format("contextMenu.deleteAllFromDate", m_model->dayTitle(day)), QStringLiteral("calendar.badge.minus"), true,
        [this, day] { m_actions->deleteAllFromDate(day); });
    return menu;
}

QMenu* ContentView::buildHeaderContextMenu(int headerRow, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("headerContextMenu"));
    const ArchiveListEntry& h = m_adapter->entry(headerRow);
    // Headers with an icon are treated as app sections and the others as day sections.
    const bool byApp = h.hasIcon;
    const QString key = h.groupKey;
    // The title states what the deletion removes: every archived row of the app or the day.
    const int count = byApp ? m_store.countApp(key) : m_store.countDay(key);
    QAction* a = menu->addAction(ViewStyle::tintedIcon(QStringLiteral("trash"), ViewStyle::destructive(palette())),
        menuText(L10n::format("contextMenu.deleteAllCount", qint64(count))));
    a->setProperty("destructive", true);
    // The key is captured by value because the header entry may be gone by the time the action
    // fires.
    connect(a, &QAction::triggered, this, [this, byApp, key] {
        if (byApp)
            m_actions->deleteAllFrom(key);
        else
            m_actions->deleteAllFromDate(key);
    });
    return menu;
}

// --- sheets and confirmations ---------------------------------------------------------------------

void ContentView::syncPreview()
{
    const auto item = m_model->previewItem();
    // Closes the sheet when there is nothing to preview or it shows another notification. For
    // example, moving focus from A to B with the preview on closes A's sheet and opens B's, and
    // showPreview stays on.
    if (m_preview && (!item || item->id != m_preview->notif().id)) {
        NotificationPreviewSheet* old = m_preview;
        // The pointer is cleared and the connections dropped before closing, so the old sheet's
        // finished handler cannot turn the preview off.
        m_preview = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
        // Its row left the list: the preview is over, not waiting for the row to come back.
        if (!item)
            m_model->setShowPreview(false);
    }
    if (item && !m_preview) {
        auto* sheet = new NotificationPreviewSheet(*item, this);
        m_preview = sheet;
        connect(sheet, &QDialog::finished, this, [this, sheet] {
            // Only the current sheet resets the flag; a replaced sheet's late finished signal is
            // ignored.
            if (m_preview == sheet) {
                m_preview = nullptr;
                sheet->deleteLater();
                m_model->setShowPreview(false);
            }
        });
        // open() shows the sheet window-modal and returns at once.
        sheet->open();
    }
}

void ContentView::syncExportSheet()
{
    if (m_model->showExportSheet()) {
        // A second request while the sheet is open does nothing.
        if (m_exportSheet)
            return;
        // The sheet gets the loaded page and a callback that clears the model's flag when it is
        // done.
        m_exportSheet = openExportSheet(m_model->page(), [this] { m_model->setShowExportSheet(false); }, this);
    } else if (m_exportSheet) {
        m_exportSheet.close();
    }
}

int ContentView::deleteSelectedCount() const
{
    const QSet<QUuid> selected = m_model->selectedIds();
    int n = 0;
    // Counts only selected ids that are rows of the loaded page; ids not on it are not counted.
    for (const CapturedNotification& row : m_model->page())
        if (selected.contains(row.id))
            ++n;
    return n;
}

// The store's whole count, not the page's, because deleting all reaches rows that were never
// loaded.
int ContentView::deleteAllCount() const { return m_store.count(); }

void ContentView::syncConfirmations()
{
    const bool selected = m_model->showDeleteSelectedConfirm();
    const bool all = m_model->showDeleteAllConfirm();
    // Clearing both flags closes any open box; its finished handler then does the cleanup.
    if (!selected && !all) {
        if (m_confirm)
            m_confirm->close();
        return;
    }
    // One box at a time; flag changes while it is open do not rebuild it. If both flags are set,
    // the selected-delete box wins.
    if (m_confirm)
        return;
    auto* box = new QMessageBox(this);
    box->setObjectName(selected ? QStringLiteral("confirmDeleteSelected") : QStringLiteral("confirmDeleteAll"));
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    QPushButton* destructive = nullptr;
    if (selected) {
        // Counted once when the box opens; the text does not follow later changes to the
        // selection.
        const qint64 count = deleteSelectedCount();
        box->setText(L10n::format("selection.confirmDelete.title", count));
        destructive = box->addButton(L10n::format("selection.confirmDelete.btn", count), QMessageBox::DestructiveRole);
    } else {
        box->setText(L10n::format("selection.confirmDeleteAll.title", qint64(deleteAllCount())));
        destructive = box->addButton(L10n::text("selection.deleteAll"), QMessageBox::DestructiveRole);
    }
    destructive->setObjectName(QStringLiteral("confirmDestructive"));
    QPushButton* cancel = box->addButton(L10n::text("action.cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    // Cancel is both the default and the escape button, so Enter or Escape never deletes.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    m_confirm = box;
    connect(box, &QMessageBox::finished, this, [this, box, destructive, selected] {
        // The clicked button is read before anything is reset. m_confirm is cleared first so that
        // a syncConfirmations run, triggered by the flag change below, finds no box to close.
        const bool confirmed = box->clickedButton() == destructive;
        m_confirm = nullptr;
        box->deleteLater();
        if (selected)
            m_model->setShowDeleteSelectedConfirm(false);
        else
            m_model->setShowDeleteAllConfirm(false);
        // The flag is cleared before the deletion runs, and the deletion happens only when the
        // destructive button was clicked.
        if (confirmed) {
            if (selected)
                m_actions->deleteSelected();
            else
                m_actions->deleteAll();
        }
    });
    box->open();
}


} // namespace bc
