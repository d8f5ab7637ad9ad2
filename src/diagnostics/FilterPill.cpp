/*
 * Implements a checkable-looking pill button that paints itself: an outlined rounded rect when
 * inactive, and a tinted, outlined rect with a semibold label when active. A focus outline is
 * drawn on top when the pill has keyboard focus.
 */
#include "diagnostics/FilterPill.h"

#include "diagnostics/DiagnosticsStyle.h"
#include "ui/Ui.h"

#include <QPainter>

namespace bc {

FilterPill::FilterPill(const QString& label, const QColor& color, QWidget* parent) : QAbstractButton(parent), m_color(color)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    // Only Tab gives the pill focus, so clicking it does not draw the focus outline.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

void FilterPill::setActive(bool active)
{
    // Setting the same state again does nothing, which spares a relayout and a repaint.
    if (m_active == active)
        return;
    m_active = active;
    updateGeometry();
    update();
}

QFont FilterPill::currentFont() const { return DiagnosticsStyle::mono(10, m_active ? QFont::DemiBold : QFont::Normal); }

// An invalid colour falls back to the secondary tint each time it is asked for.
QColor FilterPill::color() const { return m_color.isValid() ? m_color : ui::color(ui::Tint::secondary); }

QSize FilterPill::sizeHint() const
{
    // Sized for the semibold face, so the row does not move when the filter changes.
    const QFontMetrics fm(DiagnosticsStyle::mono(10, QFont::DemiBold));
    // The padding is 8 px on each side horizontally and 3 px above and below the text's height.
    return { fm.horizontalAdvance(text()) + 16, fm.height() + 6 };
}

void FilterPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = color();
    if (m_active) {
        // Active: fill at 0.18 and outline at 0.40 of the pill's colour, with radius 4.
        DiagnosticsStyle::paintCard(p, rect(), c, 0.18, 0.40, 4);
    } else {
        // Inactive: the same -1 first value as the focus ring below, and a secondary-coloured
        // outline at 0.20.
        DiagnosticsStyle::paintCard(p, rect(), ui::color(ui::Tint::secondary), -1, 0.20, 4);
    }
    if (hasFocus())
        DiagnosticsStyle::paintCard(p, rect(), ui::color(ui::Tint::accent), -1, 0.8, 4);
    p.setFont(currentFont());
    p.setPen(m_active ? c : ui::color(ui::Tint::secondary));
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace bc
