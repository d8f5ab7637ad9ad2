/*
 * Paints a named symbol at an opacity that follows a cosine over the steps of one pulse. The
 * window's step clock advances the step and asks for a repaint, so the pulse runs only while that
 * clock ticks.
 */
#include "diagnostics/PulsingSymbol.h"

#include "diagnostics/DiagnosticsStyle.h"
#include "diagnostics/StepClock.h"

#include <QPainter>
#include <cmath>
#include <numbers>

namespace bc {

PulsingSymbol::PulsingSymbol(const QString& name, int size, const QColor& color, StepClock& clock, QWidget* parent)
    : QWidget(parent), m_name(name), m_size(size), m_color(color), m_clock(clock)
{
    setFixedSize(size + 4, size + 4);
    // Always on: the clock delivers the steps while the window is on screen.
    clock.start(this, [this] {
        m_step = (m_step + 1) % stepsPerPeriod();
        update();
    });
}

bool PulsingSymbol::isPulsing() const { return m_clock.isTicking() && m_clock.isStarted(this); }

int PulsingSymbol::stepsPerPeriod() { return kPeriodMs / StepClock::kStepMs; }

qreal PulsingSymbol::opacityAt(int step)
{
    const int steps = stepsPerPeriod();
    // With kPeriodMs 1600 and kStepMs 100 there are 16 steps. Step 8 gives phase π, so the opacity
    // is middle − (1 − middle) = 0.675 − 0.325 = 0.35, and step 0 gives 1.
    const qreal phase = 2 * std::numbers::pi * (step % steps) / steps;
    const qreal middle = (1 + kFaintest) / 2;
    return middle + (1 - middle) * std::cos(phase);
}

void PulsingSymbol::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setOpacity(opacity());
    p.drawPixmap(QRect((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size),
        DiagnosticsStyle::symbol(m_name, m_size, m_color));
}

} // namespace bc
