#pragma once
// Paints the archive list: notification rows (icon with pin and lock badges, app name, time,
// title, body, privacy placeholder, selection checkbox, hover, focus and selection colours),
// section headers (chevron, icon, title, count, group selection button) and the load-older
// button. No widget is built per row.

#include <QFont>
#include <QStyledItemDelegate>

namespace bc {

class ArchiveListAdapter;
struct ArchiveViewItem;

class NotificationRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit NotificationRowDelegate(ArchiveListAdapter& adapter, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Geometry shared with the view's hit tests.
    QRectF cardRect(const QRect& itemRect) const;
    QRectF headerSelectButtonRect(const QRect& itemRect, const ArchiveViewItem& header) const;
    QRectF loadOlderButtonRect(const QRect& itemRect) const;
    int headerHeight() const;

    void paintHeader(QPainter& p, const QRect& rect, const ArchiveViewItem& e, const QPalette& pal) const;

private:
    void paintRow(QPainter& p, const QRect& rect, const ArchiveViewItem& e, const QPalette& pal, int row) const;
    void paintLoadOlder(QPainter& p, const QRect& rect, const QPalette& pal, bool hovered) const;
    int rowHeight(const ArchiveViewItem& e, int width) const;
    qreal textColumnWidth(int itemWidth) const;

    ArchiveListAdapter& m_adapter;
    QFont m_appFont;
    QFont m_timeFont;
    QFont m_revealFont;
    QFont m_titleFont;
    QFont m_bodyFont;
    QFont m_headerTitleFont;
    QFont m_badgeFont;
    QFont m_selectFont;
    QFont m_loadOlderFont;
};

} // namespace bc
