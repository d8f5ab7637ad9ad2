#pragma once
// How long the main event loop goes without turning: a precise 1 ms timer on the main thread
// notes the longest gap between two of its ticks. Start it, run the loop through the work to
// watch, stop it, read the longest gap.

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace bcbench {

class MainLoopProbe {
public:
    MainLoopProbe()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            m_longestMs = std::max(m_longestMs, m_sinceTick.nsecsElapsed() / 1e6);
            m_sinceTick.restart();
        });
    }

    void start()
    {
        m_longestMs = 0;
        m_sinceTick.start();
        m_ticker.start();
    }

    void stop()
    {
        if (!m_ticker.isActive())
            return;
        m_longestMs = std::max(m_longestMs, m_sinceTick.nsecsElapsed() / 1e6);
        m_ticker.stop();
    }

    // The longest time between two turns of the loop since start(), in milliseconds.
    double longestGapMs() const { return m_longestMs; }

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    double m_longestMs = 0;
};

} // namespace bcbench
