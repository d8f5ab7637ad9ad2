#pragma once
// The archive list as the list view sees it: one flat sequence of entries (rows, section
// headers and the load-older button) built from the window's state, plus the presentation state
// that the delegate paints (selection mode, selection, focus, hover, revealed rows).
//
// Only a new sequence of entries resets the model. Hover, focus, selection and reveals ask the
// view to repaint; selection mode and the privacy settings change row heights and ask it to lay
// the rows out again where they are.

#include "archive/ArchiveListEntry.h"
#include "store/CapturedNotification.h"

#include <QAbstractListModel>
#include <QFuture>
#include <QSet>
#include <QUuid>
#include <optional>
#include <utility>

namespace bc {

class PreferencesStore;

class ArchiveListAdapter : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ArchiveListAdapter(PreferencesStore& prefs, QObject* parent = nullptr);
    // Waits for a spare list being made.
    ~ArchiveListAdapter() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setEntries(QList<ArchiveListEntry> entries);
    // The list the entries before last were in, emptied, with its room: filling it again costs
    // less than a new list as large, whose memory the system supplies page by page as it is
    // first written. Long lists are emptied on a worker thread, and when one has too little
    // room for a list a little longer than the current entries, the worker makes one that has
    // and writes to all of it first; until it is done there is no spare.
    QList<ArchiveListEntry> takeSpareEntries() { return std::exchange(m_spare, {}); }
    const QList<ArchiveListEntry>& entries() const { return m_entries; }
    const ArchiveListEntry& entry(int row) const { return m_entries.at(row); }
    // What names an entry across new sequences: a row's id, a section's key, the load-older button.
    QString entryKey(int row) const;
    // The entry with that key in the current sequence, -1 when there is none. Asked for a few
    // entries per sequence (the reading position, the current row), so it looks them up by a
    // scan rather than an index of every entry built for each sequence.
    int rowOfKey(const QString& key) const;

    bool selectionMode() const { return m_selectionMode; }
    void setSelectionMode(bool on);
    const QSet<QUuid>& selectedIds() const { return m_selectedIds; }
    void setSelectedIds(const QSet<QUuid>& ids);
    std::optional<QUuid> focusedId() const { return m_focusedId; }
    void setFocusedId(std::optional<QUuid> id);
    int hoveredRow() const { return m_hoveredRow; }
    void setHoveredRow(int row);

    // Privacy: hidden by the settings; masked when hidden, not revealed and not selecting.
    bool isHidden(const CapturedNotification& n) const;
    bool isRevealed(const QUuid& id) const { return m_revealed.contains(id); }
    bool isMasked(const CapturedNotification& n) const;
    void reveal(const QUuid& id);

    bool isSelected(const QUuid& id) const { return m_selectedIds.contains(id); }
    bool isFocused(const QUuid& id) const { return !m_selectionMode && m_focusedId == id; }
    // Selected items of a header's group; headers count anew whenever the selection changes.
    int selectedCountOf(const ArchiveListEntry& header) const { return header.selectedCount; }

    // Help text of a row, by the state the row is in.
    QString toolTip(const ArchiveListEntry& e) const;

    PreferencesStore& prefs() const { return m_prefs; }

signals:
    // Entries look different but keep their size; -1 for every entry.
    void repaintNeeded(int row);
    // Row heights may differ (selection mode, privacy settings): the view lays the rows out again.
    void heightsChanged();
    // The focused row or selection mode changed: where keyboard moves start from.
    void focusedIdChanged();
    void selectionModeChanged();

private:
    void onPrivacyChanged();
    void countSelected();
    // Keeps the entries let go as the spare list, emptied.
    void makeSpare(QList<ArchiveListEntry> previous);

    PreferencesStore& m_prefs;
    QList<ArchiveListEntry> m_entries;
    QList<ArchiveListEntry> m_spare;
    QFuture<void> m_makingSpare;
    bool m_selectionMode = false;
    QSet<QUuid> m_selectedIds;
    std::optional<QUuid> m_focusedId;
    int m_hoveredRow = -1;
    QSet<QUuid> m_revealed;
};

} // namespace bc
