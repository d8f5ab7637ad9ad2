#include "platform/Clock.h"

#include "platform/Time2001.h"

#include <QElapsedTimer>
#include <QTimer>

namespace bc {

double Clock::now2001() const { return time2001::fromDateTime(now()); }

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

SystemClock::~SystemClock()
{
    // The shared clock is a static that may go before the objects owning its timers (a shared
    // store with a countdown running at exit); their destruction must not reach the map.
    for (auto& [id, timer] : m_timers)
        if (timer)
            QObject::disconnect(timer.data(), &QObject::destroyed, nullptr, nullptr);
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

qint64 SystemClock::monotonicMs() const
{
    static QElapsedTimer sinceStart = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return sinceStart.elapsed();
}

quint64 SystemClock::singleShot(int ms, QObject* ctx, std::function<void()> fn)
{
    auto* timer = new QTimer(ctx);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    const quint64 id = m_next++;
    // Without a context the timer is its own: the work then runs on the calling thread.
    QObject::connect(timer, &QTimer::timeout, ctx ? ctx : timer, [timer, fn = std::move(fn)] {
        timer->deleteLater();
        fn();
    });
    m_timers.emplace(id, timer);
    QObject::connect(timer, &QObject::destroyed, [this, id] { m_timers.erase(id); });
    timer->start(std::max(0, ms));
    return id;
}

void SystemClock::cancel(quint64 handle)
{
    auto it = m_timers.find(handle);
    if (it == m_timers.end())
        return;
    if (auto* timer = qobject_cast<QTimer*>(it->second.data())) {
        timer->stop();
        timer->deleteLater();
    }
    m_timers.erase(it);
}

FakeClock::FakeClock(QDateTime start) : m_now(std::move(start)) {}

quint64 FakeClock::singleShot(int ms, QObject* ctx, std::function<void()> fn)
{
    const quint64 seq = m_seq++;
    const qint64 due = m_monotonicMs + std::max(0, ms);
    m_queue.emplace(std::make_pair(due, seq), Item { due, seq, ctx, ctx != nullptr, std::move(fn) });
    return seq;
}

void FakeClock::cancel(quint64 handle)
{
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
        if (it->second.seq == handle) {
            m_queue.erase(it);
            return;
        }
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = m_monotonicMs + ms;
    // The wall clock moves with the monotonic one (work that runs may set it meanwhile).
    const auto moveTo = [this](qint64 monotonic) {
        m_now = m_now.addMSecs(monotonic - m_monotonicMs);
        m_monotonicMs = monotonic;
    };
    while (!m_queue.empty() && m_queue.begin()->first.first <= target) {
        Item item = std::move(m_queue.begin()->second);
        m_queue.erase(m_queue.begin());
        moveTo(item.due);
        if (item.hadCtx && !item.ctx)
            continue;
        item.fn();
    }
    moveTo(target);
}

} // namespace bc
