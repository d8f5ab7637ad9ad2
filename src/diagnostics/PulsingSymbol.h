#pragma once
// The header's antenna: a symbol whose opacity pulses from full to 35 % and back every 1.6 s.
// The pulse moves on its window's step clock, ten steps a second, as much as the eye follows in
// a slow fade, and each step repaints the symbol's own square only. It rests while the window is
// off screen.

#include <QColor>
#include <QString>
#include <QWidget>

namespace bc {

class StepClock;

class PulsingSymbol : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 1600;
    static constexpr qreal kFaintest = 0.35;

    PulsingSymbol(const QString& name, int size, const QColor& color, StepClock& clock, QWidget* parent = nullptr);

    bool isPulsing() const;
    // The opacity the symbol is painted at now.
    qreal opacity() const { return opacityAt(m_step); }
    // The steps of one pulse, and the opacity of each: a cosine from 1 down to kFaintest at half
    // the period and back.
    static int stepsPerPeriod();
    static qreal opacityAt(int step);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_name;
    int m_size;
    QColor m_color;
    StepClock& m_clock;
    int m_step = 0;
};

} // namespace bc
