#pragma once
// Paints the archive list: notification rows (icon with pin and lock badges, app name, time,
// title, body, privacy placeholder, selection checkbox, hover, focus and selection colours),
// section headers (chevron, icon, title, count, group selection button) and the load-older
// button. No widget is built per row.
//
// A row's height depends only on its text, the width the list lays rows out at, selection mode
// and whether its app's content is hidden; never on hover, focus, selection or reveal, so those
// repaint the row where it is. Heights are kept per row until one of those inputs changes.
// Outside text is shown neutralised (ui::outsideText) and only the prefix that can show is laid
// out, however long the notification.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QUuid>

namespace bc {

class ArchiveListAdapter;
struct ArchiveListEntry;
struct CapturedNotification;

// What a row shows of its notification: the app name and the title and body line by line.
struct RowText {
    QString appName;
    QStringList title; // at most two lines
    QStringList body;  // at most three lines
};

class NotificationRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit NotificationRowDelegate(ArchiveListAdapter& adapter, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The width rows are laid out at (heights follow it); set by the list before each layout.
    void setLayoutWidth(int width);
    int layoutWidth() const { return m_layoutWidth; }
    // Heights are measured row by row (the text laid out at the layout width) and kept. A row
    // not measured for the current layout width, selection mode and privacy settings has a
    // guess: its height before, or one from its text's length.
    bool hasExactHeight(const ArchiveListEntry& e) const;
    void measure(const ArchiveListEntry& e) const;
    // Every row is to be measured again (the privacy settings changed).
    void remeasureAll();
    // Forgets the heights of rows other than those of these entries, once it keeps many more.
    void keepHeightsOf(const QList<ArchiveListEntry>& entries);

    // Geometry shared with the view's hit tests.
    QRectF cardRect(const QRect& itemRect) const;
    QRectF headerSelectButtonRect(const QRect& itemRect, const ArchiveListEntry& header) const;
    QRectF loadOlderButtonRect(const QRect& itemRect) const;
    int headerHeight() const;

    // The text a row of this width shows.
    RowText rowText(const ArchiveListEntry& e, int itemWidth) const;
    // The title a section header shows: an app name as outside text, a day title as it is.
    static QString headerTitle(const ArchiveListEntry& header);

    void paintHeader(QPainter& p, const QRect& rect, const ArchiveListEntry& e, const QPalette& pal) const;

private:
    struct KeptHeight {
        int height = 0;
        qsizetype titleSize = 0;
        qsizetype bodySize = 0;
        quint64 key = 0; // the layoutKey() it was measured for
    };

    void paintRow(QPainter& p, const QRect& rect, const ArchiveListEntry& e, const QPalette& pal, int row) const;
    struct CardLook {
        QColor fill;
        QColor border = Qt::transparent;
        qreal borderWidth = 1;
        QColor hairline = Qt::transparent;
        qreal radius = 0;
    };
    void paintCard(QPainter& p, const QRectF& card, const QPalette& pal, bool focused, bool selected, bool hovered) const;
    static void drawCard(QPainter& p, const QRectF& card, const CardLook& look);
    void paintCheckbox(QPainter& p, const QRectF& box, const QPalette& pal, bool selected) const;
    void paintIcon(QPainter& p, const QRectF& iconRect, const CapturedNotification& n, const QPalette& pal, bool masked) const;
    void paintTexts(QPainter& p, const QRect& rect, const QRectF& card, const QPointF& origin, qreal tw,
        const ArchiveListEntry& e, const QPalette& pal, bool masked) const;
    qreal paintAppLine(QPainter& p, const QPointF& origin, qreal tw, const ArchiveListEntry& e, const QString& appName,
        const QPalette& pal, bool masked) const;
    void paintLoadOlder(QPainter& p, const QRect& rect, const QPalette& pal, bool hovered) const;
    int rowHeight(const ArchiveListEntry& e) const;
    int heightFor(const CapturedNotification& n, qsizetype titleLines, qsizetype bodyLines) const;
    // What a measured height depends on besides the row: width, privacy settings, selection mode.
    quint64 layoutKey() const;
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
    // Metrics that every height needs, taken once.
    qreal m_appLineHeight;
    qreal m_titleLineSpacing;
    qreal m_bodyLineSpacing;
    qreal m_titleAverageChar;
    qreal m_bodyAverageChar;
    int m_layoutWidth = 600;
    quint32 m_generation = 0;
    mutable QHash<QUuid, KeptHeight> m_heights;
};

} // namespace bc
