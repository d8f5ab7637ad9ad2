/*
 * Holds the archive window's state (search text, app filter, sort and group modes, collapsed
 * groups, selection, focus and sheet flags) over the listener's page of notifications, and turns
 * it into the filtered, sorted and grouped list entries. Whenever the listener's page changes,
 * ingestPage() rebuilds the per-row keys (search forms, timestamp, day key), or takes them from a
 * PreparedRows offer made for that very list and zone, and drops the cached filter.
 * filteredIndices() caches the listed page indices until invalidateList() drops them and emits
 * listChanged, and entries() builds headers and rows on top of that cache. The value setters do
 * nothing on an unchanged value and otherwise emit their change signal. The selection is a set of
 * ids that is kept apart from which rows are listed.
 */
#include "archive/ArchiveWindowState.h"

#include "capture/NotificationListener.h"
#include "platform/L10n.h"
#include "ui/DateFormats.h"

#include <algorithm>

namespace bc {

namespace {

// Lower case (locale-independent full mapping), then composed, so that canonically equivalent
// spellings ("é" and "e" + combining acute) compare equal.
QString searchForm(const QString& text)
{
    // The check runs on the lowered text because full lower-casing can itself add combining marks
    // (U+0130 lowers to "i" followed by U+0307).
    QString lower = text.toLower();
    // Below U+0300 there are no combining marks: such text is already composed.
    for (QChar c : lower)
        if (c.unicode() >= 0x300)
            return lower.normalized(QString::NormalizationForm_C);
    // Text made only of code units below U+0300 is returned lowered, without the cost of
    // normalizing.
    return lower;
}

// Substring test on search forms that only matches whole characters: a hit followed by a
// combining mark would cut a letter in two ("e" must not find the e of "ẽ̄").
bool containsText(const QString& haystack, const QString& needle)
{
    // Walks through every hit of the needle in turn. Example: a hit at 2 of length 1 whose unit at
    // 3 is a mark is skipped, and the search goes on from 3.
    qsizetype from = 0;
    while (true) {
        const qsizetype at = haystack.indexOf(needle, from);
        if (at < 0)
            return false;
        const qsizetype end = at + needle.size();
        // A hit that ends the haystack has nothing after it that could cut a letter, so it counts.
        if (end >= haystack.size() || !haystack.at(end).isMark())
            return true;
        // Moving on by one, not by the needle's length, also finds hits that overlap the rejected
        // one.
        from = at + 1;
    }
}

// Comparison by Unicode code point (UTF-16 order differs above the surrogates).
int compareCodePoints(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x == y)
            continue;
        // Surrogates (D800-DFFF) stand for code points above FFFF: they sort after E000-FFFF.
        const auto rank = [](char16_t c) -> quint32 { return (c >= 0xD800 && c <= 0xDFFF) ? c + 0x10000u : c; };
        // Example: 0xE000 against the high surrogate 0xD83D ranks 0xE000 below 0x1D83D, so the
        // surrogate sorts after it, although 0xD83D < 0xE000 in UTF-16. Two surrogates keep their
        // relative order.
        return rank(x) < rank(y) ? -1 : 1;
    }
    // With an equal common prefix the shorter string comes first, so "ab" sorts before "abc".
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Used for the app list and for app group keys, so that apps sort the same way in both.
bool lessByCodePoint(const QString& a, const QString& b) { return compareCodePoints(a, b) < 0; }

// std::stable_sort's order, in one pass for a list already in order and in a merge for one in
// order but for its first rows (the page lists its pinned rows first, then the others newest first).
template <typename Less>
void sortStably(QList<int>& list, Less less)
{
    // Example: [p2, p1, n9, n5, n3] sorted newest first stops at n9 when p1 > n9 fails; the tail
    // is in order, so the two runs are merged. inplace_merge keeps equal elements of the first run
    // ahead of the second, which is what stable_sort would give. `less` must be a strict weak
    // order.
    const auto firstOut = std::is_sorted_until(list.begin(), list.end(), less);
    if (firstOut == list.end())
        return;
    if (std::is_sorted(firstOut, list.end(), less))
        std::inplace_merge(list.begin(), firstOut, list.end(), less);
    else
        std::stable_sort(list.begin(), list.end(), less);
}

// The listed rows by key: groups in the order their first row is listed, each with its rows in
// list order. Each group's list is made as large as it needs at once, and a row with the key of
// the row before (rows of one day or app mostly come together) is placed without a lookup.
template <typename KeyOf>
QList<NotificationGroup> groupRows(const QList<int>& listed, const QList<CapturedNotification>& rows, KeyOf keyOf)
{
    // slot maps each key to its group's index, sizes counts the rows of each group, and groupOf
    // records the group of each listed row, in list order.
    QHash<QString, qsizetype> slot;
    QList<NotificationGroup> groups;
    QList<qsizetype> sizes;
    QList<qsizetype> groupOf;
    groupOf.reserve(listed.size());
    // Index of the previous row's group; -1 before the first row, so the first row always goes
    // through the hash.
    qsizetype last = -1;
    for (int i : listed) {
        const QString& key = keyOf(i);
        // Fast path: a row with the same key as the row before joins that group without a hash
        // lookup.
        if (last < 0 || groups.at(last).key != key) {
            auto it = slot.constFind(key);
            if (it == slot.constEnd()) {
                it = slot.insert(key, groups.size());
                groups.append({ key, {} });
                sizes.append(0);
            }
            last = *it;
        }
        // Example: days A, A, B, A give groups A and B, groupOf [0, 0, 1, 0] and sizes [3, 1].
        groupOf.append(last);
        ++sizes[last];
    }
    // The second pass reserves each group's exact size, then copies the rows in list order, so
    // each group's items never reallocate.
    for (qsizetype g = 0; g < groups.size(); ++g)
        groups[g].items.reserve(sizes.at(g));
    for (qsizetype k = 0; k < listed.size(); ++k)
        groups[groupOf.at(k)].items.append(rows.at(listed.at(k)));
    return groups;
}

} // namespace

ArchiveWindowState::ArchiveWindowState(NotificationListener& listener, QObject* parent)
    : QObject(parent), m_listener(listener)
{
    // m_lastLoadedCount starts at the first page's size, so loadedCountChanged is emitted later
    // only when the number of rows really changes.
    ingestPage();
    m_lastLoadedCount = loadedCount();
    connect(&m_listener, &NotificationListener::notificationsChanged, this, [this] {
        // The keys are rebuilt and the filter cache dropped before any signal, so handlers of
        // pageChanged and listChanged already read the new page.
        ingestPage();
        emit pageChanged();
        emit listChanged();
        if (loadedCount() != m_lastLoadedCount) {
            m_lastLoadedCount = loadedCount();
            emit loadedCountChanged();
        }
    });
}

// The listener's list, read in place. m_keys and m_filtered hold indices into it, so they must be
// rebuilt each time it changes, which ingestPage() does.
const QList<CapturedNotification>& ArchiveWindowState::page() const { return m_listener.notifications(); }

int ArchiveWindowState::loadedCount() const { return static_cast<int>(page().size()); }

std::vector<ArchiveWindowState::RowKeys> ArchiveWindowState::keysOf(const QList<CapturedNotification>& rows,
    const QTimeZone& zone)
{
    // One key record per row, at the same index as the row in `rows`.
    std::vector<RowKeys> keys(static_cast<size_t>(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto& n = rows.at(i);
        auto& k = keys[static_cast<size_t>(i)];
        k.title = searchForm(n.title);
        k.body = searchForm(n.body);
        k.app = searchForm(n.appName);
        k.ms = n.timestamp.toMSecsSinceEpoch();
    }
    // Runs last because fillDayKeys() reads the ms already stored in each key.
    fillDayKeys(rows, keys, zone);
    return keys;
}

QStringList ArchiveWindowState::appsOf(const QList<CapturedNotification>& rows)
{
    QSet<QString> seen;
    QStringList apps;
    for (const auto& n : rows)
        if (!seen.contains(n.appName)) {
            seen.insert(n.appName);
            apps.append(n.appName);
        }
    std::sort(apps.begin(), apps.end(), lessByCodePoint);
    return apps;
}

ArchiveWindowState::PreparedRows::PreparedRows(const QList<CapturedNotification>& rows, const QTimeZone& zone)
    : m_rows(rows), m_zone(zone), m_keys(keysOf(rows, zone)), m_apps(appsOf(rows))
{
}

bool ArchiveWindowState::PreparedRows::isFor(const QList<CapturedNotification>& rows, const QTimeZone& zone) const
{
    // The same shared data, not only equal rows: the offer holds its list, so no other list can
    // have been given that data since.
    return m_rows.constData() == rows.constData() && m_rows.size() == rows.size() && m_zone == zone;
}

void ArchiveWindowState::ingestPage()
{
    const auto& rows = page();
    // An offer counts only when it was made for this exact list and the current zone; otherwise
    // every key is derived again here.
    if (m_prepared && m_prepared->isFor(rows, m_zone))
        tradeForPreparedRows();
    else
        deriveRows(rows);
    // Cached indices belong to the page before, so they are dropped whichever path ran.
    m_filtered.reset();
}

void ArchiveWindowState::tradeForPreparedRows()
{
    // The offer's keys and apps become the page's; the page before's go into the offer in their
    // place, and the offer lets go of its list, so that what withdrawPreparedRows() returns is
    // only what the window no longer uses.
    std::swap(m_keys, m_prepared->m_keys);
    std::swap(m_apps, m_prepared->m_apps);
    m_prepared->m_rows.clear();
}

void ArchiveWindowState::deriveRows(const QList<CapturedNotification>& rows)
{
    // Every row's search forms and day key are computed again, which costs time in proportion to
    // the page size.
    m_keys = keysOf(rows, m_zone);
    m_apps = appsOf(rows);
    // An offer for another list is of no use any more.
    m_prepared.reset();
}

void ArchiveWindowState::fillDayKeys(const QList<CapturedNotification>& rows, std::vector<RowKeys>& keys,
    const QTimeZone& zone)
{
    // Most rows share a few days: remember each day's bounds instead of converting every time.
    qint64 dayStart = 1;
    qint64 dayEnd = 0;
    QString dayText;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto& k = keys[static_cast<size_t>(i)];
        // Example: rows at 10:00 and 15:00 of one day: the first computes that day's bounds and
        // text, and the second lies inside them and reuses the text.
        if (k.ms < dayStart || k.ms >= dayEnd) {
            const QDate date = QDateTime::fromMSecsSinceEpoch(k.ms, zone).date();
            dayStart = date.startOfDay(zone).toMSecsSinceEpoch();
            dayEnd = date.addDays(1).startOfDay(zone).toMSecsSinceEpoch();
            dayText = DateFormats::dayKey(rows.at(i).timestamp, zone);
            // When the bounds just computed do not hold the row's own time, the text serves this
            // row only, and the cache goes back to the empty range so that the next row converts
            // again.
            if (k.ms < dayStart || k.ms >= dayEnd) { // a day the zone cannot bound: no caching
                k.day = dayText;
                dayStart = 1;
                dayEnd = 0;
                continue;
            }
        }
        k.day = dayText;
    }
}

void ArchiveWindowState::setTimeZone(const QTimeZone& zone)
{
    // Only the day keys depend on the zone; search forms and ms stay as they are. The list is
    // invalidated even when the zone is unchanged.
    m_zone = zone;
    fillDayKeys(page(), m_keys, m_zone);
    invalidateList();
}

void ArchiveWindowState::invalidateList()
{
    // The next filteredIndices() call filters and sorts again; every listener of listChanged reads
    // the fresh result.
    m_filtered.reset();
    emit listChanged();
}

// --- state --------------------------------------------------------------------------------------

void ArchiveWindowState::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    // Emitted before the list is invalidated, so handlers of searchTextChanged still see the old
    // cached list.
    invalidateList();
}

void ArchiveWindowState::setGroupMode(GroupMode mode)
{
    if (mode == m_groupMode)
        return;
    // Grouping changes neither which rows are listed nor their order, so the filter cache and
    // listChanged are left alone.
    const bool listShown = listState() == ListState::list;
    m_groupMode = mode;
    emit groupModeChanged();
    // Collapsed keys are cleared only while the list shows. In the waiting and no-results states
    // they stay as they were.
    if (listShown)
        setCollapsedGroups({});
}

void ArchiveWindowState::setSortMode(SortMode mode)
{
    if (mode == m_sortMode)
        return;
    m_sortMode = mode;
    emit sortModeChanged();
    invalidateList();
}

void ArchiveWindowState::setSelectedApp(const QString& app)
{
    if (app == m_selectedApp)
        return;
    m_selectedApp = app;
    emit selectedAppChanged();
    invalidateList();
}

void ArchiveWindowState::setCollapsedGroups(const QSet<QString>& keys)
{
    // Collapse is applied in entries(), not in the filter, so the cached indices stay valid.
    if (keys == m_collapsedGroups)
        return;
    m_collapsedGroups = keys;
    emit collapsedGroupsChanged();
}

void ArchiveWindowState::toggleGroupCollapse(const QString& key, bool wasCollapsed)
{
    // The caller passes the state it saw, so two calls with the same wasCollapsed give the same
    // result instead of flipping twice.
    QSet<QString> keys = m_collapsedGroups;
    if (wasCollapsed)
        keys.remove(key);
    else
        keys.insert(key);
    setCollapsedGroups(keys);
}

// Defines the bool setters below, each returning early on an unchanged value and otherwise storing
// it and emitting its signal.
#define BC_SET_FLAG(setter, field, signal)                                                         \
    void ArchiveWindowState::setter(bool on)                                                         \
    {                                                                                              \
        if (on == field)                                                                           \
            return;                                                                                \
        field = on;                                                                                \
        emit signal();                                                                             \
    }

BC_SET_FLAG(setShowExportSheet, m_showExportSheet, showExportSheetChanged)
BC_SET_FLAG(setSelectionMode, m_selectionMode, selectionModeChanged)
BC_SET_FLAG(setShowDeleteSelectedConfirm, m_showDeleteSelectedConfirm, showDeleteSelectedConfirmChanged)
BC_SET_FLAG(setShowDeleteAllConfirm, m_showDeleteAllConfirm, showDeleteAllConfirmChanged)
BC_SET_FLAG(setShowDatePickerPopover, m_showDatePickerPopover, showDatePickerPopoverChanged)
BC_SET_FLAG(setShowPreview, m_showPreview, showPreviewChanged)

#undef BC_SET_FLAG

void ArchiveWindowState::setSelectedIds(const QSet<QUuid>& ids)
{
    if (ids == m_selectedIds)
        return;
    m_selectedIds = ids;
    emit selectedIdsChanged();
}

void ArchiveWindowState::setFocusedNotifId(std::optional<QUuid> id)
{
    if (id == m_focusedNotifId)
        return;
    m_focusedNotifId = id;
    emit focusedNotifIdChanged();
}

void ArchiveWindowState::setCofraTotalCount(int count)
{
    if (count == m_cofraTotalCount)
        return;
    // countLabel() reads it for the truncated count; it does not touch the list.
    m_cofraTotalCount = count;
    emit cofraTotalCountChanged();
}

void ArchiveWindowState::setLoadLimit(int limit)
{
    if (limit == m_loadLimit)
        return;
    m_loadLimit = limit;
    emit loadLimitChanged();
}

// --- derived values -----------------------------------------------------------------------------

QStringList ArchiveWindowState::availableDates() const
{
    // Goes over the whole page, not the filtered rows: each day key once, in descending QString
    // order.
    QSet<QString> seen;
    QStringList days;
    for (const auto& k : m_keys)
        if (!seen.contains(k.day)) {
            seen.insert(k.day);
            days.append(k.day);
        }
    std::sort(days.begin(), days.end(), [](const QString& a, const QString& b) { return b < a; });
    return days;
}

QMap<QString, int> ArchiveWindowState::notificationsPerDay() const
{
    // Also counts the whole page, whatever the search text or app filter.
    QMap<QString, int> counts;
    for (const auto& k : m_keys)
        ++counts[k.day];
    return counts;
}

const QList<int>& ArchiveWindowState::filteredIndices() const
{
    // The cache stays until invalidateList() or ingestPage() resets it. The returned reference
    // lasts only until then.
    if (m_filtered)
        return *m_filtered;
    const auto& rows = page();
    // kAllApps turns the app filter off. Any other value must equal a row's appName exactly.
    const bool byApp = m_selectedApp != kAllApps;
    const bool bySearch = !m_searchText.isEmpty();
    // The needle gets the same search form as the keys, so case and canonically equivalent
    // spellings match.
    const QString needle = bySearch ? searchForm(m_searchText) : QString();
    QList<int> out;
    out.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (byApp && rows.at(i).appName != m_selectedApp)
            continue;
        if (bySearch) {
            const auto& k = m_keys[static_cast<size_t>(i)];
            if (!containsText(k.title, needle) && !containsText(k.body, needle) && !containsText(k.app, needle))
                continue;
        }
        out.append(static_cast<int>(i));
    }
    const auto& keys = m_keys;
    const auto ms = [&keys](int i) { return keys[static_cast<size_t>(i)].ms; };
    switch (m_sortMode) {
    case SortMode::newest:
        // Stable sorting keeps rows with equal timestamps in page order. The comparison goes
        // through the row's index into m_keys.
        sortStably(out, [&ms](int a, int b) { return ms(a) > ms(b); });
        break;
    case SortMode::oldest:
        sortStably(out, [&ms](int a, int b) { return ms(a) < ms(b); });
        break;
    // Rows are sorted by the search form of the app name in code-point order, and within one app
    // they keep page order.
    case SortMode::app:
        sortStably(out, [&keys](int a, int b) {
            return compareCodePoints(keys[static_cast<size_t>(a)].app, keys[static_cast<size_t>(b)].app) < 0;
        });
        break;
    }
    m_filtered = std::move(out);
    return *m_filtered;
}

QList<CapturedNotification> ArchiveWindowState::rowsAt(const QList<int>& indices) const
{
    const auto& rows = page();
    QList<CapturedNotification> out;
    out.reserve(indices.size());
    for (int i : indices)
        out.append(rows.at(i));
    return out;
}

QList<CapturedNotification> ArchiveWindowState::filteredNotifications() const { return rowsAt(filteredIndices()); }

int ArchiveWindowState::filteredCount() const { return static_cast<int>(filteredIndices().size()); }

QList<NotificationGroup> ArchiveWindowState::groupedByApp() const
{
    const auto& rows = page();
    const auto appOf = [&rows](int i) -> const QString& { return rows.at(i).appName; };
    QList<NotificationGroup> groups = groupRows(filteredIndices(), rows, appOf);
    std::stable_sort(groups.begin(), groups.end(),
        [](const NotificationGroup& a, const NotificationGroup& b) { return lessByCodePoint(a.key, b.key); });
    return groups;
}

QList<NotificationGroup> ArchiveWindowState::groupedByDate() const
{
    const auto dayOf = [this](int i) -> const QString& { return m_keys[static_cast<size_t>(i)].day; };
    QList<NotificationGroup> groups = groupRows(filteredIndices(), page(), dayOf);
    std::sort(groups.begin(), groups.end(),
        [](const NotificationGroup& a, const NotificationGroup& b) { return b.key < a.key; });
    return groups;
}

std::optional<CapturedNotification> ArchiveWindowState::focusedNotification() const
{
    if (!m_focusedNotifId)
        return std::nullopt;
    const auto& rows = page();
    for (int i : filteredIndices())
        if (rows.at(i).id == *m_focusedNotifId)
            return rows.at(i);
    return std::nullopt;
}

std::optional<CapturedNotification> ArchiveWindowState::previewItem() const
{
    if (!m_showPreview)
        return std::nullopt;
    return focusedNotification();
}

QList<ArchiveListEntry> ArchiveWindowState::entries() const
{
    QList<ArchiveListEntry> out;
    entries(out);
    return out;
}

void ArchiveWindowState::entries(QList<ArchiveListEntry>& out) const
{
    out.clear();
    const auto addRow = [&out](const CapturedNotification& n, bool showDate, const QString& groupKey, int headerRow) {
        ArchiveListEntry& e = out.emplaceBack();
        e.kind = ArchiveListEntry::Kind::row;
        e.notif = n;
        e.showDate = showDate;
        e.groupKey = groupKey;
        e.headerRow = headerRow;
    };
    // A list that comes with room is filled in it (one that is short grows as it fills); an empty
    // one gets room for every entry at once, and one more for the window's load-older button.
    const auto makeRoom = [&out](qsizetype n) {
        if (out.capacity() == 0)
            out.reserve(n + 1);
    };
    // Without grouping every row shows its date, has no group and no header (-1).
    if (m_groupMode == GroupMode::none) {
        const auto& rows = page();
        const QList<int>& listed = filteredIndices();
        makeRoom(listed.size());
        for (int i : listed)
            addRow(rows.at(i), true, {}, -1);
        return;
    }
    const bool byApp = m_groupMode == GroupMode::app;
    const QList<NotificationGroup> groups = byApp ? groupedByApp() : groupedByDate();
    // Room for one header per group plus every listed row, including rows of collapsed groups that
    // will not be added.
    makeRoom(filteredIndices().size() + groups.size());
    for (const auto& group : groups) {
        ArchiveListEntry& h = out.emplaceBack();
        h.kind = ArchiveListEntry::Kind::header;
        h.groupKey = group.key;
        h.title = byApp ? group.key : dayTitle(group.key);
        h.count = static_cast<int>(group.items.size());
        // The count covers every item of the group, so a collapsed group still shows how many of
        // its rows are selected.
        if (!m_selectedIds.isEmpty())
            for (const auto& n : group.items)
                if (m_selectedIds.contains(n.id))
                    ++h.selectedCount;
        h.collapsed = m_collapsedGroups.contains(group.key);
        h.hasIcon = byApp;
        if (byApp) {
            h.bundleId = group.items.isEmpty() ? QString() : group.items.first().appBundleId;
            h.appName = group.key;
        }
        // The header carries all its group's items, which serve the group's select and deselect
        // actions even while it is collapsed.
        h.items = group.items;
        // Example: group A with two rows and a collapsed group B give [hA, a1, a2, hB], with
        // headerRow 0 for a1 and a2.
        const int headerRow = int(out.size()) - 1;
        const bool collapsed = h.collapsed; // h moves when the list grows
        if (!collapsed)
            for (const auto& n : group.items)
                addRow(n, byApp, group.key, headerRow);
    }
}

QString ArchiveWindowState::dayKey(const CapturedNotification& n) const { return DateFormats::dayKey(n.timestamp, m_zone); }

QString ArchiveWindowState::dayTitle(const QString& key) const { return DateFormats::dayTitle(key); }

QString ArchiveWindowState::countLabel() const
{
    // The count is of listed rows, after the search text and the app filter.
    const qint64 shown = filteredCount();
    if (!countIsTruncated())
        return L10n::format(QStringLiteral("toolbar.notifCount"), shown);
    return L10n::format(QStringLiteral("toolbar.notifCount.truncated"), shown, static_cast<qint64>(m_cofraTotalCount));
}

ArchiveWindowState::ListState ArchiveWindowState::listState() const
{
    // An empty page means no rows have arrived yet; rows that the filter removes entirely give
    // noResults.
    if (page().isEmpty())
        return ListState::waiting;
    if (filteredIndices().isEmpty())
        return ListState::noResults;
    return ListState::list;
}

// --- focus, selection and keys ------------------------------------------------------------------

void ArchiveWindowState::handleSingleTap(const CapturedNotification& n) { setFocusedNotifId(n.id); }

void ArchiveWindowState::toggleSelection(const CapturedNotification& n)
{
    QSet<QUuid> ids = m_selectedIds;
    if (ids.contains(n.id))
        ids.remove(n.id);
    else
        ids.insert(n.id);
    setSelectedIds(ids);
}

void ArchiveWindowState::insertIds(const QList<int>& indices)
{
    QSet<QUuid> ids = m_selectedIds;
    const auto& rows = page();
    for (int i : indices)
        ids.insert(rows.at(i).id);
    setSelectedIds(ids);
}

void ArchiveWindowState::selectAll(const QString& appName)
{
    QList<int> hits;
    // Considers only listed rows, so rows of the app hidden by the search are not selected.
    for (int i : filteredIndices())
        if (page().at(i).appName == appName)
            hits.append(i);
    insertIds(hits);
}

void ArchiveWindowState::selectAllOnDay(const QString& dayKey)
{
    QList<int> hits;
    for (int i : filteredIndices())
        if (m_keys[static_cast<size_t>(i)].day == dayKey)
            hits.append(i);
    insertIds(hits);
}

void ArchiveWindowState::selectRange(const QDateTime& from, const QDateTime& to)
{
    // Both ends are inclusive; when `from` is after `to`, nothing is selected.
    const qint64 a = from.toMSecsSinceEpoch();
    const qint64 b = to.toMSecsSinceEpoch();
    QList<int> hits;
    for (int i : filteredIndices()) {
        const qint64 t = m_keys[static_cast<size_t>(i)].ms;
        if (a <= t && t <= b)
            hits.append(i);
    }
    insertIds(hits);
}

bool ArchiveWindowState::allListedSelected() const
{
    for (int i : filteredIndices())
        if (!m_selectedIds.contains(page().at(i).id))
            return false;
    return true;
}

void ArchiveWindowState::toggleSelectAll()
{
    // Decided by the rows themselves: ids of rows no longer listed don't make the list "all selected".
    if (allListedSelected()) {
        setSelectedIds({});
        return;
    }
    // The new selection holds exactly the listed rows, which drops the ids of rows that are not
    // listed.
    QSet<QUuid> ids;
    for (int i : filteredIndices())
        ids.insert(page().at(i).id);
    setSelectedIds(ids);
}

void ArchiveWindowState::selectAllInGroup(const QList<CapturedNotification>& items)
{
    QSet<QUuid> ids = m_selectedIds;
    for (const auto& n : items)
        ids.insert(n.id);
    setSelectedIds(ids);
}

void ArchiveWindowState::deselectAllInGroup(const QList<CapturedNotification>& items)
{
    QSet<QUuid> ids = m_selectedIds;
    for (const auto& n : items)
        ids.remove(n.id);
    setSelectedIds(ids);
}

void ArchiveWindowState::enterSelectionMode()
{
    // The selection is cleared before the mode turns on, so handlers of selectionModeChanged find
    // it empty. Leaving does it the other way round, and they still see the old ids.
    setSelectedIds({});
    setSelectionMode(true);
}

void ArchiveWindowState::exitSelectionMode()
{
    setSelectionMode(false);
    setSelectedIds({});
}

void ArchiveWindowState::pruneSelectionToPage()
{
    QSet<QUuid> onPage;
    for (const auto& n : page())
        onPage.insert(n.id);
    QSet<QUuid> ids = m_selectedIds;
    ids.intersect(onPage);
    setSelectedIds(ids);
}

bool ArchiveWindowState::handleSpace(Qt::KeyboardModifiers modifiers)
{
    // Any of these modifiers lets the key go unhandled. The keypad modifier does not block it.
    const auto blocking = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if ((modifiers & blocking) != 0 || !focusedNotification())
        return false;
    // Returns true only when a listed row has focus, so Space stays available to others otherwise.
    setShowPreview(!m_showPreview);
    return true;
}

bool ArchiveWindowState::handleEscape()
{
    // In selection mode Escape is left to the caller, and focus and preview stay as they are.
    if (m_selectionMode)
        return false;
    setFocusedNotifId(std::nullopt);
    setShowPreview(false);
    return true;
}

} // namespace bc
