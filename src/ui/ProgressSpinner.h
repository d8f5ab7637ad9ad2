#pragma once
// A small indeterminate progress indicator: an arc that turns while the widget is shown.
// paint() draws one frame of it, for widgets that show the indicator in place of their own content.

#include <QColor>
#include <QRectF>
#include <QTimer>
#include <QWidget>

class QPainter;

namespace bc {

class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return { m_size, m_size }; }

    // The indicator in a square, in a colour, its arc turned by an angle in degrees.
    static void paint(QPainter& p, const QRectF& square, const QColor& color, qreal angle);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int m_size;
    int m_angle = 0;
    QTimer m_timer;
};

} // namespace bc
