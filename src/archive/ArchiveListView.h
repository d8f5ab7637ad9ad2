#pragma once
// The archive list: a QListView over ArchiveListAdapter painted by NotificationRowDelegate.
// It turns clicks into the row's actions (reveal, focus, open, toggle selection), tracks the
// hovered row, keeps the header of the section at the top visible while the section scrolls,
// and asks for context menus of rows and headers.
//
// The list is laid out only when its entries, its width or row heights change, never for hover,
// focus, selection or reveals (those repaint). Every layout keeps the entry at the reading
// position (the top of the view) where it was, unless the caller asks for the top of the list.
// Rows are measured (their text laid out) when they come into view and, a few milliseconds in
// each turn of the event loop, after a layout; until then a row has a guessed height.
//
// Arrow, Page, Home and End keys move the list's current row from row to row (headers and the
// load-older button are stepped over) and scroll only as far as it takes to show it. They start
// from the current row: the focused row, or in selection mode the row clicked or moved to last;
// without one, from the row at the reading position. The current row is kept by its key when the
// entries are built anew; setting it never scrolls.

#include <QListView>
#include <QString>
#include <QTimer>
#include <functional>

namespace bc {

class ArchiveListAdapter;
class NotificationRowDelegate;
struct ArchiveListEntry;
struct CapturedNotification;

class ArchiveListView : public QListView {
    Q_OBJECT
public:
    ArchiveListView(ArchiveListAdapter& adapter, QWidget* parent = nullptr);

    NotificationRowDelegate* rowDelegate() const { return m_delegate; }
    // The row the header pinned at the top belongs to, -1 when none is pinned.
    int stickyHeaderRow() const;
    // Viewport rect of an entry (rows, headers, load older).
    QRect entryRect(int row) const { return visualRect(model()->index(row, 0)); }

    // Simulated input for tests and keyboard users: same paths as the mouse.
    void clickEntry(int row, QPointF posInItem = {}, bool doubleClick = false);

    // The row keys move from, -1 when there is none.
    int currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

    // Where the reader is: the entries in view, each with its key and its top in the viewport.
    // Taken before the entries change, handed to relayout() after.
    struct ReadingPosition {
        bool atTop = true;
        QList<std::pair<QString, int>> visible;
    };
    ReadingPosition readingPosition() const;
    // Lays the entries out and scrolls so that the first entry of `keep` still listed is where
    // it was (the top of the list when `keep` is at the top or nothing of it is left).
    void relayout(const ReadingPosition& keep);

signals:
    void singleTap(const bc::CapturedNotification& n);
    // A key moved the current row onto this notification.
    void keyMovedTo(const bc::CapturedNotification& n);
    void doubleTap(const bc::CapturedNotification& n);
    void toggleSelection(const bc::CapturedNotification& n);
    void headerToggled(int row);
    void headerSelectClicked(int row);
    void loadOlderClicked();
    void rowContextMenu(int row, const QPoint& globalPos);
    void headerContextMenu(int row, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Keys move through keyPressEvent only; anything else Qt would move the current row with
    // leaves it where it is.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // Typing searches in the search field, not by jumping to a row.
    void keyboardSearch(const QString&) override { }

private:
    // The width rows are laid out at: the view's width less a vertical scroll bar, so that the
    // scroll bar coming and going changes no row height.
    int rowLayoutWidth() const;
    void repaintEntry(int row);
    // Measures the rows that fill the view when `first` has its top at `top`.
    void measureFrom(int first, int top);
    // Measures the rows in view and the next batch of guessed ones, then lays them out again.
    void measureNext();
    // Entry under a viewport point, with the sticky header taking precedence.
    int entryAt(const QPoint& pos, QRect* itemRect) const;
    QRect stickyHeaderRect() const;
    void handleClick(int row, const QRect& itemRect, const QPointF& pos, bool doubleClick);
    void updateHover(const QPoint& pos);

    // The current row without scrolling; -1 clears it.
    void setCurrentRow(int row);
    // Outside selection mode the current row is the focused one.
    void followFocus();
    // The nearest row entry from `from` in the direction (+1 or -1), `from` itself excluded; -1 if none.
    int nextRowEntry(int from, int direction) const;
    // The row entry at the reading position (the top of the view, below a pinned header).
    int readingRow() const;
    // Measures the entries that show when `row` is in view anywhere; lays out again if any changed.
    void measureAround(int row);
    // Scrolls as little as it takes to show the entry whole, clear of a pinned header.
    void ensureEntryVisible(int row);
    void moveByKey(int key);

    ArchiveListAdapter& m_adapter;
    NotificationRowDelegate* m_delegate;
    int m_pressRow = -1;
    bool m_relayoutQueued = false;
    QTimer m_measureTimer;
    // The rows above this one have their exact heights; back to 0 when entries, width or the
    // inputs of heights change.
    int m_measuredUpTo = 0;
    // Key of the current row while the entries are being replaced.
    QString m_currentKey;
};

} // namespace bc
