#pragma once
// Paints one row of the excluded-apps list: the app's icon (28 points, rounded), its name (or its
// bundle id when it has none) over its bundle id, and a switch at the right that shows whether
// the app is excluded; the whole row is dimmed while it is. A click on the switch, or Space on
// the current row, reports the row; the switch itself changes nothing.

#include <QStyledItemDelegate>

namespace bc {

class AppExclusionRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kIcon = 28;
    static constexpr int kRowHeight = 40;
    // Longest part of a name or bundle id that is laid out; the rest never shows.
    static constexpr int kMaxChars = 200;

    explicit AppExclusionRow(QObject* parent = nullptr);

    // Where the switch of a row drawn in `rowRect` is.
    static QRect switchRect(const QRect& rowRect);

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

signals:
    void switchClicked(int row);
};

} // namespace bc
