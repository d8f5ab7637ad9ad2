#pragma once

#include "platform/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>

namespace bc {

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
