#pragma once
// The archive list: a QListView over ArchiveListAdapter painted by NotificationRowDelegate.
// It turns clicks into the row's actions (reveal, focus, open, toggle selection), tracks the
// hovered row, keeps the header of the section at the top visible while the section scrolls,
// and asks for context menus of rows and headers.

#include <QListView>
#include <functional>

namespace bc {

class ArchiveListAdapter;
class NotificationRowDelegate;
struct ArchiveViewItem;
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

signals:
    void singleTap(const bc::CapturedNotification& n);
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

private:
    // Entry under a viewport point, with the sticky header taking precedence.
    int entryAt(const QPoint& pos, QRect* itemRect) const;
    QRect stickyHeaderRect() const;
    void handleClick(int row, const QRect& itemRect, const QPointF& pos, bool doubleClick);
    void updateHover(const QPoint& pos);

    ArchiveListAdapter& m_adapter;
    NotificationRowDelegate* m_delegate;
    int m_pressRow = -1;
};

} // namespace bc
