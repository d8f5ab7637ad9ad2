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
    virtual QDateTime now() const = 0;
    // Seconds since 2001 of now().
    double now2001() const;
    // Runs fn on the thread of ctx after ms milliseconds, unless ctx is gone by then.
    // Returns a handle that cancel() takes.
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
    quint64 singleShot(int ms, QObject* ctx, std::function<void()> fn) override;
    void cancel(quint64 handle) override;

    void set(const QDateTime& t) { m_now = t; }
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
    quint64 m_seq = 1;
    std::map<std::pair<qint64, quint64>, Item> m_queue;
};

} // namespace bc
