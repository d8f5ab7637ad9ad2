/*
 * Draws an indeterminate spinner: a faint full circle under a 100-degree arc that moves 30 degrees
 * every 50 ms, a full turn in 600 ms. The timer runs only while the widget is shown.
 */
#include "export/ProgressSpinner.h"

#include "ui/Ui.h"

#include <QPainter>

namespace bc {

ProgressSpinner::ProgressSpinner(int size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void ProgressSpinner::showEvent(QShowEvent*) { m_timer.start(); }
void ProgressSpinner::hideEvent(QHideEvent*) { m_timer.stop(); }

void ProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is an eighth of the size but at least 1.5, and the rectangle is inset by half the
    // pen so the stroke stays inside m_size.
    const qreal pen = std::max(1.5, m_size / 8.0);
    const QRectF r = QRectF((width() - m_size) / 2.0, (height() - m_size) / 2.0, m_size, m_size)
                         .adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    p.setPen(QPen(ui::color(ui::Tint::secondary, 0.35), pen));
    p.drawEllipse(r);
    p.setPen(QPen(ui::color(ui::Tint::secondary), pen, Qt::SolidLine, Qt::RoundCap));
    // Qt takes angles in sixteenths of a degree, counterclockwise, so the negated angle turns the
    // arc clockwise.
    p.drawArc(r, -m_angle * 16, 100 * 16);
}

} // namespace bc
