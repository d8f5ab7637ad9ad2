#pragma once
// State of the archive window and everything it derives from the loaded page before drawing it:
// the app and day lists, counts per day, the filtered and sorted list, its grouping by app or by
// day, the focused row, the selection and the count label. No widget logic: the list view
// presents what this model gives and calls back into it. Main thread only.
//
// Derived values always reflect the current state. Per-row search texts and day keys are
// prepared once when a page arrives (or before, on another thread, for a page published with
// them), and the filtered order is kept until the page, the search, the app filter or the sort
// changes, so typing stays cheap on large pages.

#include "archive/ArchiveListEntry.h"
#include "archive/GroupMode.h"
#include "archive/SortMode.h"
#include "store/CapturedNotification.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>
#include <optional>
#include <utility>
#include <vector>

namespace bc {

class NotificationListener;

struct NotificationGroup {
    QString key; // app name, or day key
    QList<CapturedNotification> items;
};

class ArchiveWindowState : public QObject {
    Q_OBJECT
    struct RowKeys {
        QString title; // lower-cased, composed
        QString body;
        QString app;
        QString day;   // day key
        qint64 ms = 0; // timestamp
    };

public:
    // The app filter's value for "no filter".
    static inline const QString kAllApps = QStringLiteral("All");
    static constexpr int kPageSize = 500;

    // What the list area shows.
    enum class ListState { waiting, noResults, list };

    explicit ArchiveWindowState(NotificationListener& listener, QObject* parent = nullptr);

    NotificationListener& listener() const { return m_listener; }
    // The loaded page (the listener's published list).
    const QList<CapturedNotification>& page() const;
    int loadedCount() const;

    // Zone of the day keys (the local zone unless a test sets another).
    void setTimeZone(const QTimeZone& zone);
    QTimeZone timeZone() const { return m_zone; }

    // What the window derives from each row of one list in one zone (and the list's apps), made
    // on any thread. Offered before that list is published, it saves the main thread that work.
    class PreparedRows {
    public:
        PreparedRows(const QList<CapturedNotification>& rows, const QTimeZone& zone);

    private:
        friend class ArchiveWindowState;
        // Made from this very list (not an equal copy) in this zone.
        bool isFor(const QList<CapturedNotification>& rows, const QTimeZone& zone) const;
        QList<CapturedNotification> m_rows;
        QTimeZone m_zone;
        std::vector<RowKeys> m_keys;
        QStringList m_apps;
    };
    // Used by the next page when it is exactly that list and the zone is still the same.
    void offerPreparedRows(std::optional<PreparedRows> rows) { m_prepared = std::move(rows); }
    // Withdraws the offer and returns what it holds now: once the page it was made for has come,
    // the keys and apps of the page before; when no page came, the offer itself; after another
    // page, nothing. The caller lets it go where freeing it does not hold up the window.
    std::optional<PreparedRows> withdrawPreparedRows() { return std::exchange(m_prepared, std::nullopt); }

    // --- state -------------------------------------------------------------------------------
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    GroupMode groupMode() const { return m_groupMode; }
    // A change while the list is shown expands every collapsed group; a change while an empty
    // state is shown keeps them.
    void setGroupMode(GroupMode mode);
    SortMode sortMode() const { return m_sortMode; }
    void setSortMode(SortMode mode);
    QString selectedApp() const { return m_selectedApp; }
    void setSelectedApp(const QString& app);
    QSet<QString> collapsedGroups() const { return m_collapsedGroups; }
    void setCollapsedGroups(const QSet<QString>& keys);
    bool isCollapsed(const QString& key) const { return m_collapsedGroups.contains(key); }
    // A header's toggle: removes the key when its header was built collapsed, inserts it otherwise.
    void toggleGroupCollapse(const QString& key, bool wasCollapsed);
    bool showExportSheet() const { return m_showExportSheet; }
    void setShowExportSheet(bool on);
    bool selectionMode() const { return m_selectionMode; }
    void setSelectionMode(bool on);
    QSet<QUuid> selectedIds() const { return m_selectedIds; }
    void setSelectedIds(const QSet<QUuid>& ids);
    bool isSelected(const QUuid& id) const { return m_selectedIds.contains(id); }
    bool showDeleteSelectedConfirm() const { return m_showDeleteSelectedConfirm; }
    void setShowDeleteSelectedConfirm(bool on);
    bool showDeleteAllConfirm() const { return m_showDeleteAllConfirm; }
    void setShowDeleteAllConfirm(bool on);
    bool showDatePickerPopover() const { return m_showDatePickerPopover; }
    void setShowDatePickerPopover(bool on);
    std::optional<QUuid> focusedNotifId() const { return m_focusedNotifId; }
    void setFocusedNotifId(std::optional<QUuid> id);
    bool showPreview() const { return m_showPreview; }
    void setShowPreview(bool on);
    int cofraTotalCount() const { return m_cofraTotalCount; }
    void setCofraTotalCount(int count);
    int loadLimit() const { return m_loadLimit; }
    void setLoadLimit(int limit);

    // --- derived values ----------------------------------------------------------------------
    // Distinct app names of the page, ascending by code point (case-sensitive: Zoom before mail).
    QStringList availableApps() const { return m_apps; }
    // Distinct day keys of the page, newest first.
    QStringList availableDates() const;
    QMap<QString, int> notificationsPerDay() const;
    // The page filtered by app and search text, in the sort order (stable).
    QList<CapturedNotification> filteredNotifications() const;
    int filteredCount() const;
    QList<NotificationGroup> groupedByApp() const;
    QList<NotificationGroup> groupedByDate() const;
    // The focused row when it passes the current filter and search.
    std::optional<CapturedNotification> focusedNotification() const;
    // The notification shown by the preview: the focused one while the preview is on.
    std::optional<CapturedNotification> previewItem() const;
    QString dayKey(const CapturedNotification& n) const;
    QString dayTitle(const QString& key) const;
    bool countIsTruncated() const { return loadedCount() < m_cofraTotalCount; }
    QString countLabel() const;
    ListState listState() const;
    // The row is drawn focused: selection mode off and its id focused.
    bool isFocused(const QUuid& id) const { return !m_selectionMode && m_focusedNotifId == id; }
    // The list in the current group mode: rows, or headers each followed by their rows unless
    // the group is collapsed. Flat and app rows show the date; day rows show the time only.
    // Rows of a section carry its key and the row of its header.
    QList<ArchiveListEntry> entries() const;
    // The same built into `out`, emptied first, whose room is used again: a large list is cheaper
    // to fill than to allocate anew.
    void entries(QList<ArchiveListEntry>& out) const;


    // --- focus, selection and keys -------------------------------------------------------------
    // A single click outside selection mode: focuses the row.
    void handleSingleTap(const CapturedNotification& n);
    void toggleSelection(const CapturedNotification& n);
    // The selection only grows; rows hidden by the filter or the search are not added.
    void selectAll(const QString& appName);
    void selectAllOnDay(const QString& dayKey);
    void selectRange(const QDateTime& from, const QDateTime& to);
    // Whether every listed row is selected (true when nothing is listed).
    bool allListedSelected() const;
    void toggleSelectAll();
    void selectAllInGroup(const QList<CapturedNotification>& items);
    void deselectAllInGroup(const QList<CapturedNotification>& items);
    void enterSelectionMode();
    void exitSelectionMode();
    // Keeps in the selection only ids of rows of the current page.
    void pruneSelectionToPage();
    // Space (no Shift, Control, Alt or Meta) toggles the preview of the focused row; Escape out of
    // selection mode clears focus and preview. True when the key was used up.
    bool handleSpace(Qt::KeyboardModifiers modifiers);
    bool handleEscape();

signals:
    void pageChanged();
    // The page's number of rows changed (not sent when a page of equal size replaces it).
    void loadedCountChanged();
    // Anything filteredNotifications and the groupings depend on changed.
    void listChanged();
    void searchTextChanged();
    void groupModeChanged();
    void sortModeChanged();
    void selectedAppChanged();
    void collapsedGroupsChanged();
    void showExportSheetChanged();
    void selectionModeChanged();
    void selectedIdsChanged();
    void showDeleteSelectedConfirmChanged();
    void showDeleteAllConfirmChanged();
    void showDatePickerPopoverChanged();
    void focusedNotifIdChanged();
    void showPreviewChanged();
    void cofraTotalCountChanged();
    void loadLimitChanged();

private:
    static std::vector<RowKeys> keysOf(const QList<CapturedNotification>& rows, const QTimeZone& zone);
    static void fillDayKeys(const QList<CapturedNotification>& rows, std::vector<RowKeys>& keys, const QTimeZone& zone);
    static QStringList appsOf(const QList<CapturedNotification>& rows);
    // The page's keys and apps: the offer's when it was made for this page, else derived here.
    void ingestPage();
    void tradeForPreparedRows();
    void deriveRows(const QList<CapturedNotification>& rows);
    void invalidateList();
    const QList<int>& filteredIndices() const;
    QList<CapturedNotification> rowsAt(const QList<int>& indices) const;
    void insertIds(const QList<int>& indices);

    NotificationListener& m_listener;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    std::vector<RowKeys> m_keys;
    QStringList m_apps;
    std::optional<PreparedRows> m_prepared;
    int m_lastLoadedCount = 0;
    mutable std::optional<QList<int>> m_filtered;

    QString m_searchText;
    GroupMode m_groupMode = GroupMode::none;
    SortMode m_sortMode = SortMode::newest;
    QString m_selectedApp = kAllApps;
    QSet<QString> m_collapsedGroups;
    bool m_showExportSheet = false;
    bool m_selectionMode = false;
    QSet<QUuid> m_selectedIds;
    bool m_showDeleteSelectedConfirm = false;
    bool m_showDeleteAllConfirm = false;
    bool m_showDatePickerPopover = false;
    std::optional<QUuid> m_focusedNotifId;
    bool m_showPreview = false;
    int m_cofraTotalCount = 0;
    int m_loadLimit = kPageSize;
};

} // namespace bc
