#pragma once
// A mutex that is taken in the order it was asked for. A thread that releases it and asks again
// at once (a long task that works in steps) queues behind the threads already waiting, instead
// of winning the race against them over and over.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace bc {

class FairMutex {
public:
    void lock()
    {
        std::unique_lock guard(m_state);
        const std::uint64_t ticket = m_next++;
        m_turn.wait(guard, [&] { return m_serving == ticket; });
    }
    void unlock()
    {
        {
            std::lock_guard guard(m_state);
            ++m_serving;
        }
        m_turn.notify_all();
    }
    // How many threads have asked for it and do not hold it yet.
    std::uint64_t waiting()
    {
        std::lock_guard guard(m_state);
        return m_next - m_serving - (m_next > m_serving ? 1 : 0);
    }

private:
    std::mutex m_state;
    std::condition_variable m_turn;
    std::uint64_t m_next = 0;
    std::uint64_t m_serving = 0;
};

} // namespace bc
