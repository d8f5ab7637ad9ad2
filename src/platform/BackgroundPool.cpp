#include "platform/BackgroundPool.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace bc {

QThreadPool& BackgroundPool::pool()
{
    static QThreadPool* instance = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(QThread::idealThreadCount());
        return p;
    }();
    return *instance;
}

void BackgroundPool::lowerCurrentThreadPriority()
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    // On Linux a nice value applies to one thread when given its thread id. It is never raised
    // again, so these threads only ever serve background work.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, tid, kNice);
}

} // namespace bc
