/*
 * Paints the switch through a static paint() that takes all state as arguments, so the widget and
 * a list delegate draw it the same way. The widget itself only passes its checked, enabled and
 * focus state.
 */
#include "ui/Switch.h"

#include "platform/Appearance.h"
#include "ui/Ui.h"

#include <QPainter>
#include <QPainterPath>

namespace bc::ui {

Switch::Switch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Switch::paint(QPainter& p, const QRectF& rect, bool on, bool enabled, bool focused)
{
    // Saves and restores the painter so a delegate's painter comes back unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Appearance::isDark();
    // The half-pixel inset puts the 1-pixel outline on pixel centres; a radius of half the height
    // makes the ends round.
    const QRectF track = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    QPainterPath path;
    path.addRoundedRect(track, radius, radius);
    QColor fill = on ? color(Tint::accent) : color(Tint::primary, dark ? 0.22 : 0.12);
    if (!enabled)
        fill.setAlphaF(fill.alphaF() * 0.45);
    p.fillPath(path, fill);
    if (!on) {
        p.setPen(QPen(color(Tint::primary, dark ? 0.16 : 0.10), 1));
        p.drawPath(path);
    }
    // The knob leaves 1.5 pixels on each side: at the default 18-pixel height the track is 17 high
    // and the knob 14 across, sitting at the right end when on.
    const qreal d = track.height() - 3;
    const qreal x = on ? track.right() - 1.5 - d : track.left() + 1.5;
    const QRectF knob(x, track.top() + 1.5, d, d);
    p.setPen(QPen(QColor(0, 0, 0, dark ? 60 : 40), 0.5));
    p.setBrush(enabled ? QColor(Qt::white) : QColor(0xf2, 0xf2, 0xf2));
    p.drawEllipse(knob);
    if (focused) {
        QPainterPath ring;
        ring.addRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color(Tint::accent, 0.5), 2));
        p.drawPath(ring);
    }
    p.restore();
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Centres the fixed 32 × 18 switch in whatever size the layout gives the widget.
    const QRectF r((width() - kWidth) / 2.0, (height() - kHeight) / 2.0, kWidth, kHeight);
    paint(p, r, isChecked(), isEnabled(), hasFocus());
}

} // namespace bc::ui
