/*
 * Fills its whole rectangle with the desktop separator colour at the opacity given on
 * construction; a horizontal divider is one pixel high and stretches across its layout, a vertical
 * one is fixed at one pixel by the given length.
 */
#include "diagnostics/DiagDivider.h"

#include "diagnostics/DiagnosticsStyle.h"
#include "ui/Ui.h"

#include <QPainter>

namespace bc {

DiagDivider::DiagDivider(qreal opacity, Qt::Orientation orientation, int length, QWidget* parent)
    : QWidget(parent), m_opacity(opacity)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedSize(1, length);
    }
}

void DiagDivider::paintEvent(QPaintEvent*)
{
    // The separator colour of ui::Divider, weakened.
    QPainter p(this);
    p.fillRect(rect(), DiagnosticsStyle::withOpacity(ui::separator(), m_opacity));
}

} // namespace bc
