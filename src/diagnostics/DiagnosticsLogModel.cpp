#include "diagnostics/DiagnosticsLogModel.h"

#include "store/DiagnosticsStore.h"
#include "ui/OutsideText.h"

namespace bc {

DiagnosticsLogModel::DiagnosticsLogModel(DiagnosticsStore& store, QObject* parent)
    : QAbstractListModel(parent), m_store(store), m_rows(filtered())
{
    connect(&m_store, &DiagnosticsStore::entriesChanged, this, &DiagnosticsLogModel::follow);
}

void DiagnosticsLogModel::setSelectedCategory(std::optional<Category> category)
{
    if (m_category == category)
        return;
    m_category = category;
    reset();
    emit filterChanged();
}

void DiagnosticsLogModel::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    reset();
    emit filterChanged();
}

bool DiagnosticsLogModel::passes(const DiagnosticEntry& entry, std::optional<Category> category, const QString& searchText)
{
    if (category && *category != entry.category)
        return false;
    return searchText.isEmpty() || entry.message.contains(searchText, Qt::CaseInsensitive)
        || DiagnosticEntry::rawValue(entry.category).contains(searchText, Qt::CaseInsensitive);
}

QList<DiagnosticEntry> DiagnosticsLogModel::filtered() const
{
    QList<DiagnosticEntry> out;
    for (const DiagnosticEntry& e : m_store.entries())
        if (passes(e, m_category, m_searchText))
            out.append(e);
    return out;
}

void DiagnosticsLogModel::reset()
{
    beginResetModel();
    m_rows = filtered();
    endResetModel();
}

void DiagnosticsLogModel::follow()
{
    QList<DiagnosticEntry> next = filtered();
    if (m_rows.isEmpty() || next.isEmpty()) {
        if (!m_rows.isEmpty() || !next.isEmpty()) {
            beginResetModel();
            m_rows = std::move(next);
            endResetModel();
        }
        return;
    }
    // The usual change: new entries in front of the rows shown, the oldest ones cut off.
    qsizetype added = -1;
    for (qsizetype i = 0; i < next.size(); ++i)
        if (next[i].id == m_rows.first().id) {
            added = i;
            break;
        }
    const qsizetype kept = added < 0 ? -1 : next.size() - added;
    bool sameTail = added >= 0 && kept <= m_rows.size();
    for (qsizetype i = 0; sameTail && i < kept; ++i)
        sameTail = next[added + i].id == m_rows[i].id;
    if (!sameTail) {
        beginResetModel();
        m_rows = std::move(next);
        endResetModel();
        return;
    }
    if (kept < m_rows.size()) {
        beginRemoveRows({}, int(kept), int(m_rows.size() - 1));
        m_rows.resize(kept);
        endRemoveRows();
    }
    if (added > 0) {
        beginInsertRows({}, 0, int(added - 1));
        m_rows = next.mid(0, added) + m_rows;
        endInsertRows();
    }
}

int DiagnosticsLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant DiagnosticsLogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const DiagnosticEntry& e = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return ui::outsideText(e.message, ui::Lines::single, rowChars);
    case Qt::AccessibleTextRole:
        return DiagnosticEntry::rawValue(e.category) + u' ' + ui::outsideText(e.message, ui::Lines::single, rowChars);
    case Qt::ToolTipRole: {
        // Tool tips guess rich text; a message is always shown as the text it is.
        const QString tip = ui::outsideText(e.message, ui::Lines::single, toolTipChars);
        return QStringLiteral("<qt>%1</qt>").arg(tip.toHtmlEscaped());
    }
    default:
        return {};
    }
}

} // namespace bc
