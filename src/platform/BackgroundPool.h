#pragma once
// Threads for long background work (the capture catch-up and its decoding). They run at a lower
// scheduling priority than the main thread, so the event loop stays responsive while they work.
// They parse outside input, so their stack is of a known size, whatever limit the user's shell
// set for the threads of the process.

#include <QThreadPool>
#include <functional>
#include <memory>

namespace bc {

class BackgroundPool {
public:
    static constexpr uint kStackBytes = 8u * 1024 * 1024;

    // The shared pool (one thread per core). Its threads lower their own priority when they
    // first run work.
    static QThreadPool& pool();
    // Lowers the calling thread's priority to kNice (once per thread; a no-op where unsupported).
    static void lowerCurrentThreadPriority();
    // Makes the calling thread a worker of the main thread (once per thread; a no-op where
    // unsupported): waking it to take work never takes the processor from the thread that woke
    // it, which otherwise loses the rest of its turn for each piece of work it hands over.
    static void becomeWorkerThread();
    // The nice value of the background threads (the main thread keeps the process's own).
    static constexpr int kNice = 10;

    // A thread of its own for one piece of background work, with the pool's stack size; it
    // starts at once, and join() (or the destructor) waits for it.
    class Thread {
    public:
        explicit Thread(std::function<void()> work);
        ~Thread();
        Thread(const Thread&) = delete;
        Thread& operator=(const Thread&) = delete;
        void join();

    private:
        std::unique_ptr<QThread> m_thread;
    };
};

} // namespace bc
