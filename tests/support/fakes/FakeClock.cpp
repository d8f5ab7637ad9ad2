/*
 * Keeps timed work in a map keyed by due time and then sequence number, so work due at the same
 * moment runs in the order it was scheduled, and advance() moves both clocks while running it.
 */
#include "support/fakes/FakeClock.h"

#include <algorithm>
#include <utility>

namespace bc {

FakeClock::FakeClock(QDateTime start) : m_now(std::move(start)) {}

quint64 FakeClock::singleShot(int ms, QObject* ctx, std::function<void()> fn)
{
    const quint64 seq = m_seq++;
    // A negative delay counts as 0, so the work runs on the next advance(), even advance(0).
    const qint64 due = m_monotonicMs + std::max(0, ms);
    m_queue.emplace(std::make_pair(due, seq), Item { due, seq, ctx, ctx != nullptr, std::move(fn) });
    return seq;
}

void FakeClock::cancel(quint64 handle)
{
    // An unknown handle, or one whose work already ran, is ignored.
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
        // Work whose context object was destroyed is dropped; work scheduled without a context
        // always runs.
        if (item.hadCtx && !item.ctx)
            continue;
        item.fn();
    }
    moveTo(target);
}

} // namespace bc
