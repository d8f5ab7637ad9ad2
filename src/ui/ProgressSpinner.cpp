/*
 * Animates an arc turning around a faint full circle. A timer advances the angle only while the
 * widget is shown. paint takes all of its state as arguments, so other code can draw the same
 * spinner with its own painter.
 */
#include "ui/ProgressSpinner.h"

#include "ui/Ui.h"

#include <QPainter>

namespace bc {

ProgressSpinner::ProgressSpinner(int size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // 30 degrees every 50 ms is a full turn in 12 ticks, that is 600 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void ProgressSpinner::showEvent(QShowEvent*) { m_timer.start(); }
void ProgressSpinner::hideEvent(QHideEvent*) { m_timer.stop(); }

void ProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF((width() - m_size) / 2.0, (height() - m_size) / 2.0, m_size, m_size), ui::color(ui::Tint::secondary),
        m_angle);
}

void ProgressSpinner::paint(QPainter& p, const QRectF& square, const QColor& color, qreal angle)
{
    // Saving and restoring leaves the caller's painter state unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke is one eighth of the size, at least 1.5: a 16 px spinner gets a 2 px stroke.
    const qreal pen = std::max(1.5, square.width() / 8.0);
    // The stroke is inset by half its width so it stays inside the square.
    const QRectF r = square.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    QColor track = color;
    // The track uses 35% of the colour's own alpha.
    track.setAlphaF(track.alphaF() * 0.35);
    p.setPen(QPen(track, pen));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r);
    p.setPen(QPen(color, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are in sixteenths of a degree and turn counter-clockwise, so the negated angle
    // makes the 100 degree arc move clockwise.
    p.drawArc(r, qRound(-angle * 16), 100 * 16);
    p.restore();
}

} // namespace bc
