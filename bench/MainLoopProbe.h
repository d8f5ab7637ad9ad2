#pragma once
// Measures how long the main event loop is held: a precise 1 ms timer ticks on the main thread,
// and the longest interval between two ticks is the longest time the loop could not answer the
// user. Run the work under test with the loop turning (runUntil, or runAction when the work
// starts with a step on the main thread), then read longestGapMs().

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace bcbench {

class MainLoopProbe {
public:
    // Gaps above reportAboveMs are printed to stderr as they happen (0 prints none).
    explicit MainLoopProbe(double reportAboveMs = 0)
        : m_reportAbove(reportAboveMs)
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
    }

    void start()
    {
        m_longest = 0;
        m_total.start();
        m_sinceTick.start();
        m_ticker.start(1);
    }
    void stop()
    {
        tick();
        m_ticker.stop();
    }
    double longestGapMs() const { return m_longest; }

    // Turns the main loop, ticking, until done() holds (checked every 5 ms) or timeoutMs passes.
    // Returns whether done() held.
    bool runUntil(const std::function<bool()>& done, int timeoutMs = 600000)
    {
        start();
        QEventLoop loop;
        QTimer check;
        bool finished = false;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done()) {
                finished = true;
                loop.quit();
            } else if (m_total.elapsed() > timeoutMs) {
                loop.quit();
            }
        });
        check.start(5);
        loop.exec();
        stop();
        return finished;
    }

    // Starts `action` from inside the turning loop, with the probe ticking, then turns the loop
    // until done() holds: whatever the action itself does on the main thread (building a window,
    // a statement run before its work leaves for a thread) counts as a gap too, as it holds the
    // user's click. Returns whether done() held before timeoutMs.
    bool runAction(const std::function<void()>& action, const std::function<bool()>& done, int timeoutMs = 600000)
    {
        bool started = false;
        QObject context; // nothing runs after this returns
        QTimer::singleShot(0, &context, [&] {
            action();
            started = true;
        });
        return runUntil([&] { return started && done(); }, timeoutMs);
    }

private:
    void tick()
    {
        const double gap = m_sinceTick.nsecsElapsed() / 1e6;
        if (m_reportAbove > 0 && gap > m_reportAbove)
            std::fprintf(stderr, "main loop held %.1f ms at %lld ms\n", gap, static_cast<long long>(m_total.elapsed()));
        m_longest = std::max(m_longest, gap);
        m_sinceTick.restart();
    }

    double m_reportAbove;
    double m_longest = 0;
    QElapsedTimer m_total;
    QElapsedTimer m_sinceTick;
    QTimer m_ticker;
};

} // namespace bcbench
