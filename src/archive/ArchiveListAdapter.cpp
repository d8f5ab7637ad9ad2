#include "archive/ArchiveListAdapter.h"

#include "platform/L10n.h"
#include "store/PreferencesStore.h"

#include <QTextDocument>

namespace bc {

ArchiveListAdapter::ArchiveListAdapter(PreferencesStore& prefs, QObject* parent)
    : QAbstractListModel(parent)
    , m_prefs(prefs)
{
    connect(&m_prefs, &PreferencesStore::globalPrivacyModeChanged, this, &ArchiveListAdapter::onPrivacyChanged);
    connect(&m_prefs, &PreferencesStore::privacyAppsChanged, this, &ArchiveListAdapter::onPrivacyChanged);
}

int ArchiveListAdapter::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ArchiveListAdapter::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const ArchiveViewItem& e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (e.kind == ArchiveViewItem::Kind::Header)
            return e.title;
        if (e.kind == ArchiveViewItem::Kind::LoadOlder)
            return L10n::text("toolbar.loadOlder");
        if (isMasked(e.notif))
            return e.notif.appName;
        return QStringList { e.notif.appName, e.notif.title, e.notif.body }.join(QLatin1Char('\n'));
    case Qt::ToolTipRole: {
        // Tool tips guess rich text; an app name must never be read as markup.
        const QString tip = toolTip(e);
        return Qt::mightBeRichText(tip) ? QStringLiteral("<qt>%1</qt>").arg(tip.toHtmlEscaped()) : tip;
    }
    default:
        return {};
    }
}

void ArchiveListAdapter::setEntries(QList<ArchiveViewItem> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    m_hoveredRow = -1;
    // A row that left the list starts masked again when it comes back.
    if (!m_revealed.isEmpty()) {
        QSet<QUuid> present;
        for (const auto& e : m_entries)
            if (e.kind == ArchiveViewItem::Kind::Row && m_revealed.contains(e.notif.id))
                present.insert(e.notif.id);
        m_revealed = present;
    }
    endResetModel();
}

void ArchiveListAdapter::setSelectionMode(bool on)
{
    if (m_selectionMode == on)
        return;
    m_selectionMode = on;
    emit layoutRelevantChange();
    repaintAll();
}

void ArchiveListAdapter::setSelectedIds(const QSet<QUuid>& ids)
{
    if (m_selectedIds == ids)
        return;
    m_selectedIds = ids;
    repaintAll();
}

void ArchiveListAdapter::setFocusedId(std::optional<QUuid> id)
{
    if (m_focusedId == id)
        return;
    m_focusedId = id;
    repaintAll();
}

void ArchiveListAdapter::setHoveredRow(int row)
{
    if (m_hoveredRow == row)
        return;
    const int old = m_hoveredRow;
    m_hoveredRow = row;
    if (old >= 0 && old < m_entries.size())
        emit dataChanged(index(old), index(old));
    if (row >= 0 && row < m_entries.size())
        emit dataChanged(index(row), index(row));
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
    emit layoutRelevantChange();
    repaintAll();
}

int ArchiveListAdapter::selectedCountOf(const ArchiveViewItem& header) const
{
    int count = 0;
    for (const CapturedNotification& n : header.items)
        if (m_selectedIds.contains(n.id))
            ++count;
    return count;
}

QString ArchiveListAdapter::toolTip(const ArchiveViewItem& e) const
{
    if (e.kind == ArchiveViewItem::Kind::LoadOlder)
        return L10n::text("toolbar.loadOlder.help");
    if (e.kind != ArchiveViewItem::Kind::Row)
        return {};
    if (m_selectionMode)
        return L10n::text(isSelected(e.notif.id) ? "row.deselect" : "row.select");
    if (isHidden(e.notif) && !isRevealed(e.notif.id))
        return L10n::text("row.clickToReveal");
    return L10n::format("row.singleClickToSelect", e.notif.appName);
}

void ArchiveListAdapter::repaintAll()
{
    if (!m_entries.isEmpty())
        emit dataChanged(index(0), index(int(m_entries.size()) - 1));
}

void ArchiveListAdapter::onPrivacyChanged()
{
    // A revealed row whose content stops being hidden is masked again the next time it is hidden.
    for (auto it = m_revealed.begin(); it != m_revealed.end();) {
        bool stillHidden = true;
        for (const auto& e : m_entries)
            if (e.kind == ArchiveViewItem::Kind::Row && e.notif.id == *it) {
                stillHidden = isHidden(e.notif);
                break;
            }
        it = stillHidden ? std::next(it) : m_revealed.erase(it);
    }
    emit layoutRelevantChange();
    repaintAll();
}

} // namespace bc
