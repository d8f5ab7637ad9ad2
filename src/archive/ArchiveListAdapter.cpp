#include "archive/ArchiveListAdapter.h"

#include "archive/NotificationRowDelegate.h"
#include "platform/BackgroundPool.h"
#include "platform/L10n.h"
#include "store/PreferencesStore.h"
#include "ui/OutsideText.h"

namespace bc {

namespace {

// Characters of a field that the accessible text of a row carries.
constexpr qsizetype kShownChars = 2000;

// Lists from this many entries on get their spare made ahead, with room for this many entries
// more (and a quarter), so that loading older rows rarely finds it short.
constexpr qsizetype kSpareAheadFrom = 4096;
constexpr qsizetype kSpareHeadroom = 2048;

} // namespace

ArchiveListAdapter::ArchiveListAdapter(PreferencesStore& prefs, QObject* parent)
    : QAbstractListModel(parent)
    , m_prefs(prefs)
{
    connect(&m_prefs, &PreferencesStore::globalPrivacyModeChanged, this, &ArchiveListAdapter::onPrivacyChanged);
    connect(&m_prefs, &PreferencesStore::privacyAppsChanged, this, &ArchiveListAdapter::onPrivacyChanged);
}

ArchiveListAdapter::~ArchiveListAdapter() { m_makingSpare.waitForFinished(); }

int ArchiveListAdapter::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ArchiveListAdapter::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const ArchiveListEntry& e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        if (e.kind == ArchiveListEntry::Kind::header)
            return NotificationRowDelegate::headerTitle(e);
        if (e.kind == ArchiveListEntry::Kind::loadOlder)
            return L10n::text("toolbar.loadOlder");
        // What the row can show, not megabytes of a long body.
        const QString app = ui::outsideText(e.notif.appName, ui::Lines::single, kShownChars);
        if (isMasked(e.notif))
            return app;
        return QStringList { app, ui::outsideText(e.notif.title, ui::Lines::single, kShownChars),
            ui::outsideText(e.notif.body, ui::Lines::keep, kShownChars) }
            .join(QLatin1Char('\n'));
    }
    case Qt::ToolTipRole: {
        // An app name must never be read as markup.
        return ui::plainToolTip(toolTip(e));
    }
    default:
        return {};
    }
}

void ArchiveListAdapter::setEntries(QList<ArchiveListEntry> entries)
{
    beginResetModel();
    QList<ArchiveListEntry> previous = std::exchange(m_entries, std::move(entries));
    m_hoveredRow = -1;
    // A row that left the list starts masked again when it comes back.
    if (!m_revealed.isEmpty()) {
        QSet<QUuid> present;
        for (const auto& e : m_entries)
            if (e.kind == ArchiveListEntry::Kind::row && m_revealed.contains(e.notif.id))
                present.insert(e.notif.id);
        m_revealed = present;
    }
    countSelected();
    endResetModel();
    makeSpare(std::move(previous));
}

void ArchiveListAdapter::makeSpare(QList<ArchiveListEntry> previous)
{
    const bool longLists = m_entries.size() >= kSpareAheadFrom || previous.size() >= kSpareAheadFrom;
    if (!longLists || m_makingSpare.isRunning()) {
        previous.clear();
        m_spare = m_entries.isEmpty() ? QList<ArchiveListEntry>() : std::move(previous);
        return;
    }
    // Emptying a long list frees the texts of every entry, which holds a thread for a
    // millisecond and more: a worker thread does it, and makes the room larger where the
    // current entries leave too little of it.
    const qsizetype least = m_entries.isEmpty() ? 0 : m_entries.size() + kSpareHeadroom / 2;
    const qsizetype room = m_entries.size() + m_entries.size() / 4 + kSpareHeadroom;
    m_makingSpare = BackgroundPool::runOnBatchThread([this, least, room, spare = std::move(previous)]() mutable {
        spare.clear();
        if (least == 0) {
            spare = {};
            return;
        }
        if (spare.capacity() < least) {
            // Written once (and emptied again, keeping its room), so the memory is in place.
            spare = {};
            spare.resize(room);
            spare.clear();
        }
        // Posted to this object: its destructor waits for this task, so it still exists here.
        QMetaObject::invokeMethod(this, [this, spare = std::move(spare)]() mutable {
            if (m_spare.capacity() < spare.capacity())
                m_spare = std::move(spare);
        }, Qt::QueuedConnection);
    });
}

QString ArchiveListAdapter::entryKey(int row) const
{
    const ArchiveListEntry& e = m_entries.at(row);
    switch (e.kind) {
    case ArchiveListEntry::Kind::row:
        return e.notif.id.toString(QUuid::WithoutBraces);
    case ArchiveListEntry::Kind::header:
        return QStringLiteral("section:") + e.groupKey;
    case ArchiveListEntry::Kind::loadOlder:
        return QStringLiteral("loadOlder");
    }
    return {};
}

int ArchiveListAdapter::rowOfKey(const QString& key) const
{
    static const QString kSection = QStringLiteral("section:");
    static const QString kLoadOlder = QStringLiteral("loadOlder");
    const auto find = [this](auto matches) {
        for (int i = 0; i < m_entries.size(); ++i)
            if (matches(m_entries.at(i)))
                return i;
        return -1;
    };
    if (key == kLoadOlder)
        return find([](const ArchiveListEntry& e) { return e.kind == ArchiveListEntry::Kind::loadOlder; });
    if (key.startsWith(kSection)) {
        const QStringView group = QStringView(key).mid(kSection.size());
        return find([group](const ArchiveListEntry& e) {
            return e.kind == ArchiveListEntry::Kind::header && e.groupKey == group;
        });
    }
    const QUuid id = QUuid::fromString(key);
    if (id.isNull())
        return -1;
    return find([&id](const ArchiveListEntry& e) { return e.kind == ArchiveListEntry::Kind::row && e.notif.id == id; });
}

void ArchiveListAdapter::setSelectionMode(bool on)
{
    if (m_selectionMode == on)
        return;
    m_selectionMode = on;
    emit selectionModeChanged();
    // The checkbox narrows the text column.
    emit heightsChanged();
}

void ArchiveListAdapter::setSelectedIds(const QSet<QUuid>& ids)
{
    if (m_selectedIds == ids)
        return;
    m_selectedIds = ids;
    countSelected();
    emit repaintNeeded(-1);
}

void ArchiveListAdapter::setFocusedId(std::optional<QUuid> id)
{
    if (m_focusedId == id)
        return;
    m_focusedId = id;
    emit focusedIdChanged();
    emit repaintNeeded(-1);
}

void ArchiveListAdapter::setHoveredRow(int row)
{
    if (m_hoveredRow == row)
        return;
    const int old = m_hoveredRow;
    m_hoveredRow = row;
    if (old >= 0 && old < m_entries.size())
        emit repaintNeeded(old);
    if (row >= 0 && row < m_entries.size())
        emit repaintNeeded(row);
}

bool ArchiveListAdapter::isHidden(const CapturedNotification& n) const { return m_prefs.shouldHideContent(n.appBundleId); }

bool ArchiveListAdapter::isMasked(const CapturedNotification& n) const
{
    return !m_selectionMode && !m_revealed.contains(n.id) && isHidden(n);
}

void ArchiveListAdapter::reveal(const QUuid& id)
{
    if (m_revealed.contains(id))
        return;
    m_revealed.insert(id);
    emit repaintNeeded(-1);
}

void ArchiveListAdapter::countSelected()
{
    for (ArchiveListEntry& e : m_entries) {
        if (e.kind != ArchiveListEntry::Kind::header)
            continue;
        e.selectedCount = 0;
        if (m_selectedIds.isEmpty())
            continue;
        for (const CapturedNotification& n : e.items)
            if (m_selectedIds.contains(n.id))
                ++e.selectedCount;
    }
}

QString ArchiveListAdapter::toolTip(const ArchiveListEntry& e) const
{
    if (e.kind == ArchiveListEntry::Kind::loadOlder)
        return L10n::text("toolbar.loadOlder.help");
    if (e.kind != ArchiveListEntry::Kind::row)
        return {};
    if (m_selectionMode)
        return L10n::text(isSelected(e.notif.id) ? "row.deselect" : "row.select");
    if (isHidden(e.notif) && !isRevealed(e.notif.id))
        return L10n::text("row.clickToReveal");
    return L10n::format("row.singleClickToSelect", ui::outsideText(e.notif.appName, ui::Lines::single, kShownChars));
}

void ArchiveListAdapter::onPrivacyChanged()
{
    // A revealed row whose content stops being hidden is masked again the next time it is hidden.
    for (auto it = m_revealed.begin(); it != m_revealed.end();) {
        bool stillHidden = true;
        for (const auto& e : m_entries)
            if (e.kind == ArchiveListEntry::Kind::row && e.notif.id == *it) {
                stillHidden = isHidden(e.notif);
                break;
            }
        it = stillHidden ? std::next(it) : m_revealed.erase(it);
    }
    // A row that can be masked is as tall as its mask: heights follow the settings.
    emit heightsChanged();
}

} // namespace bc
