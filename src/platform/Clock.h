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

// A clock that moves only when told to; due work runs inside advance(), in time order.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000));
    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonicMs; }
    quint64 singleShot(int ms, QObject* ctx, std::function<void()> fn) override;
    void cancel(quint64 handle) override;

    // Sets the wall clock, as the user or a time service would; pending work stays due after the
    // same amount of monotonic time.
    void set(const QDateTime& t) { m_now = t; }
    // Lets time pass: both clocks move by ms, and the work that falls due runs.
    void advance(qint64 ms);
    int pending() const { return static_cast<int>(m_queue.size()); }

private:
    struct Item {
        qint64 due;
        quint64 seq;
        QPointer<QObject> ctx;
        bool hadCtx;
        std::function<void()> fn;
    };
    QDateTime m_now;
    qint64 m_monotonicMs = 0;
    quint64 m_seq = 1;
    std::map<std::pair<qint64, quint64>, Item> m_queue;
};

} // namespace bc
