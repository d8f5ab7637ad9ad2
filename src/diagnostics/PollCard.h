#pragma once
// The countdown card: a painted ring that fills while the next poll of the system database
// approaches, and the seconds left (or "idle"). It shows the diagnostics store's countdown; each
// new number of seconds moves the ring linearly over one second, on its window's step clock
// (ten steps a second), each step repainting the ring alone.

#include <QElapsedTimer>
#include <QWidget>

namespace bc {

class StepClock;

class PollCard : public QWidget {
    Q_OBJECT
public:
    // Length of the store's countdown in seconds.
    static constexpr double countdownSeconds = 30.0;

    // The length of a movement of the ring.
    static constexpr int kMoveMs = 1000;

    PollCard(double nextIn, bool isPolling, StepClock& clock, QWidget* parent = nullptr);

    void setNextIn(double nextIn);
    void setIsPolling(bool isPolling);
    bool isPolling() const { return m_isPolling; }

    // 1 - nextIn / 30 while polling, else 1 (a full ring).
    static double progressFor(double nextIn, bool isPolling);
    double progress() const { return progressFor(m_nextIn, m_isPolling); }
    // The arc as painted now, on its way to progress().
    double shownProgress() const { return m_shown; }
    bool isMoving() const;
    // "12s" while polling, else "idle".
    QString valueText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void moveTo(double target, bool animate);
    void step();
    QRectF ringRect() const;

    double m_nextIn;
    bool m_isPolling;
    double m_shown;
    // The movement under way: from, to, since when.
    double m_moveFrom = 0;
    double m_moveTo = 0;
    QElapsedTimer m_moveClock;
    StepClock& m_clock;
};

} // namespace bc
