#pragma once
// An on/off switch as the desktop draws it in settings forms: a capsule, accent-filled when on,
// with a round knob. Clicking anywhere on it or pressing Space flips it. paint() lets list
// delegates draw the same switch without a widget per row.

#include <QAbstractButton>

namespace bc::ui {

class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);

    static constexpr int kWidth = 32;
    static constexpr int kHeight = 18;
    static void paint(QPainter& p, const QRectF& rect, bool on, bool enabled = true, bool focused = false);

    QSize sizeHint() const override { return { kWidth, kHeight }; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

} // namespace bc::ui
