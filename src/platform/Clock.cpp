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

} // namespace bc
