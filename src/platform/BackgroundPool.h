#pragma once
// Threads for long background work (the capture catch-up and its decoding). They run at a lower
// scheduling priority than the main thread, so the event loop stays responsive while they work.

#include <QThreadPool>

namespace bc {

class BackgroundPool {
public:
    // The shared pool (one thread per core). Its threads lower their own priority when they
    // first run work.
    static QThreadPool& pool();
    // Lowers the calling thread's priority to kNice (once per thread; a no-op where unsupported).
    static void lowerCurrentThreadPriority();
    // The nice value of the background threads (the main thread keeps the process's own).
    static constexpr int kNice = 10;
};

} // namespace bc
