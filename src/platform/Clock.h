#pragma once
// Time and delayed work, injectable so tests can run 30 s timers in no time.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

namespace bc {

class Clock {
public:
    virtual ~Clock() = default;
    // Wall time: what the user sees as a date. It can jump when the clock is set.
    virtual QDateTime now() const = 0;
    // Seconds since 2001 of now().
    double now2001() const;
    // Milliseconds on a clock that only moves forward, at a steady rate, whatever the wall clock
    // does: the measure for intervals and for when repeating work is due.
    virtual qint64 monotonicMs() const = 0;
    // Runs fn on the thread of ctx after ms milliseconds (of monotonic time), unless ctx is gone
    // by then. Returns a handle that cancel() takes.
    virtual quint64 singleShot(int ms, QObject* ctx, std::function<void()> fn) = 0;
    virtual void cancel(quint64 handle) = 0;

    // The real clock (wall time, QTimer).
    static Clock& system();
};

class SystemClock final : public Clock {
public:
    SystemClock() = default;
    // Timers still pending stay with their context objects but no longer report to the clock.
    ~SystemClock() override;
    QDateTime now() const override;
    qint64 monotonicMs() const override;
    quint64 singleShot(int ms, QObject* ctx, std::function<void()> fn) override;
    void cancel(quint64 handle) override;

private:
    quint64 m_next = 1;
    std::map<quint64, QPointer<QObject>> m_timers;
};

} // namespace bc
