/*
 * Keeps a filtered copy of the store's entries as list rows, together with each row's one-line
 * display text, made once when the row enters. A change of category or search text rebuilds
 * everything. A store change goes through follow(), which tries to express it as rows inserted at
 * the top and rows removed at the bottom, and falls back to a full reset otherwise. m_rows and
 * m_shown always have the same length and stay aligned index for index.
 */
#include "diagnostics/DiagnosticsLogModel.h"

#include "store/DiagnosticsStore.h"
#include "ui/OutsideText.h"

namespace bc {

DiagnosticsLogModel::DiagnosticsLogModel(DiagnosticsStore& store, QObject* parent)
    : QAbstractListModel(parent), m_store(store)
{
    // Filled at construction, so a view attached before the store next changes already has rows.
    replaceRows(filtered());
    connect(&m_store, &DiagnosticsStore::entriesChanged, this, &DiagnosticsLogModel::follow);
}

void DiagnosticsLogModel::setSelectedCategory(std::optional<Category> category)
{
    // An unchanged filter neither resets the rows nor emits filterChanged.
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
    // Empty text passes every entry; otherwise the text must occur, ignoring case, in the message
    // or in the category's raw value.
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

QString DiagnosticsLogModel::shownText(const DiagnosticEntry& entry)
{
    return ui::outsideText(entry.message, ui::Lines::single, rowChars);
}

void DiagnosticsLogModel::replaceRows(QList<DiagnosticEntry> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_shown.clear();
    m_shown.reserve(m_rows.size());
    for (const DiagnosticEntry& e : std::as_const(m_rows))
        m_shown.append(shownText(e));
    endResetModel();
}

void DiagnosticsLogModel::reset() { replaceRows(filtered()); }

void DiagnosticsLogModel::follow()
{
    QList<DiagnosticEntry> next = filtered();
    // With either side empty there is no first row to anchor on: reset if anything differs, do
    // nothing if both are empty.
    if (m_rows.isEmpty() || next.isEmpty()) {
        if (!m_rows.isEmpty() || !next.isEmpty())
            replaceRows(std::move(next));
        return;
    }
    // The usual change: new entries in front of the rows shown, the oldest ones cut off.
    qsizetype added = -1;
    // Finds where the current first row sits in the new list; every entry before it is newly
    // added.
    for (qsizetype i = 0; i < next.size(); ++i)
        if (next[i].id == m_rows.first().id) {
            added = i;
            break;
        }
    // Example: shown ids [7,6,5,4], next [9,8,7,6,5] gives added 2 and kept 3; 7,6,5 match the
    // first three rows, so row 3 is removed and rows 0-1 are inserted.
    const qsizetype kept = added < 0 ? -1 : next.size() - added;
    bool sameTail = added >= 0 && kept <= m_rows.size();
    for (qsizetype i = 0; sameTail && i < kept; ++i)
        sameTail = next[added + i].id == m_rows[i].id;
    // Anything other than "new in front, old cut at the back" (an anchor that is gone, a changed
    // middle) resets the model.
    if (!sameTail) {
        replaceRows(std::move(next));
        return;
    }
    // Removal comes first, so its row numbers still refer to the rows as the view knows them.
    if (kept < m_rows.size()) {
        beginRemoveRows({}, int(kept), int(m_rows.size() - 1));
        m_rows.resize(kept);
        m_shown.resize(kept);
        endRemoveRows();
    }
    if (added > 0) {
        beginInsertRows({}, 0, int(added - 1));
        QList<QString> shown;
        shown.reserve(added);
        for (qsizetype i = 0; i < added; ++i)
            shown.append(shownText(next[i]));
        // Both lists are prepended in the same order, keeping each display text beside its entry.
        m_rows = next.mid(0, added) + m_rows;
        m_shown = shown + m_shown;
        endInsertRows();
    }
}

// A flat list: any valid parent has no children.
int DiagnosticsLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant DiagnosticsLogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const DiagnosticEntry& e = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return m_shown.at(index.row());
    case Qt::AccessibleTextRole:
        // The category's raw value comes first, so assistive tools announce the category before
        // the message.
        return DiagnosticEntry::rawValue(e.category) + u' ' + m_shown.at(index.row());
    case Qt::ToolTipRole:
        // Made on demand with the longer toolTipChars limit; it is not cached like the row text.
        return ui::plainToolTip(ui::outsideText(e.message, ui::Lines::single, toolTipChars));
    default:
        return {};
    }
}

} // namespace bc
