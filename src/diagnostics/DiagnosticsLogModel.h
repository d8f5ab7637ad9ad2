#pragma once
// The log as the diagnostics window lists it: the store's entries, newest first, that pass the
// category filter and the text filter. It follows the store: entries logged at the top and
// entries dropped at the bottom arrive as inserted and removed rows, so a view keeps its rows,
// hover and reading position; anything else (Clear, a new filter) resets it.

#include "store/DiagnosticEntry.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <optional>

namespace bc {

class DiagnosticsStore;

class DiagnosticsLogModel : public QAbstractListModel {
    Q_OBJECT
public:
    using Category = DiagnosticEntry::Category;

    explicit DiagnosticsLogModel(DiagnosticsStore& store, QObject* parent = nullptr);

    // Absent: every category.
    void setSelectedCategory(std::optional<Category> category);
    std::optional<Category> selectedCategory() const { return m_category; }
    // Kept as typed: not trimmed, not split.
    void setSearchText(const QString& text);
    const QString& searchText() const { return m_searchText; }

    // The entries the list shows, in its order.
    const QList<DiagnosticEntry>& filteredEntries() const { return m_rows; }
    const DiagnosticEntry& entry(int row) const { return m_rows.at(row); }
    // A row's message as the list shows it: outside text on one line, at most rowChars long.
    const QString& shownMessage(int row) const { return m_shown.at(row); }

    // Whether one entry passes both filters: its category is the selected one (or none is
    // selected), and the text is empty or occurs in the message or the category's raw value,
    // ignoring case.
    static bool passes(const DiagnosticEntry& entry, std::optional<Category> category, const QString& searchText);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // How many characters of a message a row and its tool tip show.
    static constexpr qsizetype rowChars = 300;
    static constexpr qsizetype toolTipChars = 1000;

signals:
    void filterChanged();

private:
    QList<DiagnosticEntry> filtered() const;
    void follow();
    void reset();
    void replaceRows(QList<DiagnosticEntry> rows);
    static QString shownText(const DiagnosticEntry& entry);

    DiagnosticsStore& m_store;
    std::optional<Category> m_category;
    QString m_searchText;
    QList<DiagnosticEntry> m_rows;
    QList<QString> m_shown; // shownText() of each row, made once
};

} // namespace bc
