#pragma once
// Paints one line of the live log: time, category badge, level glyph and the message, wrapped
// to the width that is left, over a soft highlight while the pointer is on the row. No widget
// is built per row.

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>
#include <QUuid>

class QTextLayout;

namespace bc {

class LogRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LogRow(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The time column: "HH:mm:ss.SSS", 24-hour, in the user's locale and zone.
    static QString timeText(const QDateTime& dt);

    // Where the message starts in a row of that width, and how wide it may be.
    static int messageLeft();
    static int messageWidth(int rowWidth);

private:
    void layoutMessage(QTextLayout& layout, int width) const;
    int messageHeight(const QUuid& id, const QString& text, int width) const;

    QFont m_timeFont;
    QFont m_badgeFont;
    QFont m_glyphFont;
    QFont m_messageFont;
    // Heights of laid-out messages by entry and width; a message never changes.
    mutable QHash<QUuid, QPair<int, int>> m_heights;
};

} // namespace bc
