#pragma once
// Threads for long background work (the capture catch-up and its decoding). They run at a lower
// scheduling priority than the main thread, so the event loop stays responsive while they work.
// They parse outside input, so their stack is of a known size, whatever limit the user's shell
// set for the threads of the process. Beside them, a small pool of threads that never preempt the
// thread that wakes them, for work the main thread hands over piece by piece.

#include <QFuture>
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
    // Runs `work` on a thread of a small pool of its own whose threads run under SCHED_BATCH for
    // their whole life (where the system has it): waking one to take work never takes the
    // processor from the thread that woke it, which otherwise loses the rest of its turn for each
    // piece of work it hands over. For work the main thread hands over piece by piece; the
    // threads of the other pools (this one's and Qt's shared one) start under the ordinary
    // policy, even when such work hands them something.
    static QFuture<void> runOnBatchThread(std::function<void()> work);
    // The pool runOnBatchThread uses (to wait for its work; start work through runOnBatchThread).
    static QThreadPool& batchPool();
    // Its threads: the work handed over comes in few kinds (the archive window's changes, its
    // list's spare entries), each one piece at a time.
    static constexpr int kBatchThreads = 2;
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
