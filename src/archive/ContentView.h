#pragma once
// The archive window's content: the search row and toolbar (or the selection bar), the inline
// banner, and the list area with its empty states, flat list or sections, and the load-older
// button; on top of it the row menus, the confirmations, the preview and export sheets, the copy
// shortcut and the Space/Escape keys. Its state and derived lists are ArchiveWindowState's, its
// operations ArchiveActions'; this class only presents them and forwards the user's input.

#include "archive/ArchiveWindowState.h"
#include "archive/NotificationPreviewSheet.h"
#include "export/ExportEntry.h"
#include "store/CapturedNotification.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QMenu;
class QMessageBox;
class QStackedWidget;

namespace bc {

class ArchiveActions;
class ArchiveKeyFilter;
class ArchiveListAdapter;
class ArchiveListView;
class Clock;
class CofraStore;
class ExportOptionsSheet;
class GroupingControl;
class InlineBannerStrip;
class InlineBannerView;
class NotificationListener;
class NotificationPreviewSheet;
class PlainButton;
class PreferencesStore;
class SearchField;
class SelectionBar;

class ContentView : public QWidget {
    Q_OBJECT
public:
    // The window of the program: shared store, settings and the system clock.
    explicit ContentView(NotificationListener& listener, QWidget* parent = nullptr);
    // Same, for hosts that keep the engine by pointer (it must not be null).
    explicit ContentView(NotificationListener* listener, QWidget* parent = nullptr)
        : ContentView(*listener, parent)
    {
    }
    ContentView(NotificationListener& listener, CofraStore& store, PreferencesStore& prefs, Clock& clock,
        QWidget* parent = nullptr);
    ~ContentView() override;

    ArchiveWindowState& model() { return *m_model; }
    ArchiveActions& actions() { return *m_actions; }
    InlineBannerStrip& bannerStrip() { return *m_banner; }

    // Parts, for tests and for the window that hosts this view.
    SearchField* searchField() const { return m_search; }
    QComboBox* appPicker() const { return m_appPicker; }
    QComboBox* sortPicker() const { return m_sortPicker; }
    GroupingControl* groupingControl() const { return m_grouping; }
    QLabel* countLabel() const { return m_countLabel; }
    PlainButton* exportButton() const { return m_exportButton; }
    PlainButton* trashButton() const { return m_trashButton; }
    SelectionBar* selectionBar() const { return m_selectionBar; }
    InlineBannerView* bannerView() const { return m_bannerView; }
    ArchiveListView* listView() const { return m_list; }
    ArchiveListAdapter* listAdapter() const { return m_adapter; }
    QWidget* waitingState() const { return m_waiting; }
    QWidget* noResultsState() const { return m_noResults; }
    QWidget* toolbarRow() const { return m_toolbarRow; }
    QWidget* searchRow() const { return m_searchRow; }
    NotificationPreviewSheet* previewSheet() const { return m_preview; }
    ExportOptionsSheet* exportSheet() const { return m_exportSheet.sheet(); }
    QMessageBox* confirmation() const { return m_confirm; }

    // The context menus as the user gets them (built anew for every request).
    QMenu* buildRowContextMenu(const CapturedNotification& n, QWidget* parent);
    QMenu* buildHeaderContextMenu(int headerRow, QWidget* parent);
    // Row of the list entry showing this notification, -1 when it is not listed.
    int rowOf(const QUuid& id) const;

    // What the deletion confirmations state.
    int deleteSelectedCount() const;
    int deleteAllCount() const;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void buildUi();
    QWidget* buildToolbarRow();
    QWidget* buildEmptyState(const QString& symbol, const QString& textKey, const QString& name);
    void connectModel();

    // The list's entries anew; the reader stays where they are unless the list is a new one
    // (other search, filter, sort or grouping), which shows its top.
    void rebuildList();
    void refreshAppPicker();
    void refreshCountLabel();
    void refreshHeaderMode();
    void refreshListState();
    void refreshSelection();
    void syncPreview();
    void syncExportSheet();
    void syncConfirmations();
    void onGroupModeChanged();
    void applyPaletteColours();

    CofraStore& m_store;
    PreferencesStore& m_prefs;
    Clock& m_clock;
    std::unique_ptr<ArchiveWindowState> m_model;
    InlineBannerStrip* m_banner = nullptr;
    ArchiveActions* m_actions = nullptr;
    ArchiveKeyFilter* m_keys = nullptr;

    QWidget* m_header = nullptr;
    QWidget* m_searchRow = nullptr;
    QWidget* m_searchDivider = nullptr;
    SearchField* m_search = nullptr;
    QWidget* m_toolbarRow = nullptr;
    QComboBox* m_appPicker = nullptr;
    QComboBox* m_sortPicker = nullptr;
    GroupingControl* m_grouping = nullptr;
    QLabel* m_countLabel = nullptr;
    PlainButton* m_exportButton = nullptr;
    PlainButton* m_trashButton = nullptr;
    QList<QLabel*> m_captions;
    SelectionBar* m_selectionBar = nullptr;
    InlineBannerView* m_bannerView = nullptr;
    QStackedWidget* m_listArea = nullptr;
    QWidget* m_waiting = nullptr;
    QWidget* m_noResults = nullptr;
    ArchiveListView* m_list = nullptr;
    ArchiveListAdapter* m_adapter = nullptr;

    QPointer<NotificationPreviewSheet> m_preview;
    ExportSheetHandle m_exportSheet;
    QPointer<QMessageBox> m_confirm;
    bool m_updatingPickers = false;
    // The next rebuild shows a new list: its top, not the old reading position.
    bool m_showTopOnRebuild = false;
};

} // namespace bc
