#pragma once
// Paints one line of the live log: time, category badge, level glyph and the message, wrapped
// to the width that is left, over a soft highlight while the pointer is on the row. No widget
// is built per row.

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>
#include <QUuid>

#include <memory>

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
    // What a row shows of an entry, made once: the list asks for a row's size on every layout
    // and paints it on every update of the log.
    struct Shown {
        QString time;
        int width = 0;
        int height = 0;
        std::shared_ptr<QTextLayout> message; // laid out for width
    };
    const Shown& shown(const QModelIndex& index, int width) const;

    QFont m_timeFont;
    QFont m_badgeFont;
    QFont m_glyphFont;
    QFont m_messageFont;
    int m_minimumHeight;
    // By entry; an entry never changes.
    mutable QHash<QUuid, Shown> m_shown;
};

} // namespace bc
