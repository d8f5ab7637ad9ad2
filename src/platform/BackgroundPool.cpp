#include "platform/BackgroundPool.h"

#include <QThread>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace bc {

QThreadPool& BackgroundPool::pool()
{
    static QThreadPool* instance = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(QThread::idealThreadCount());
        p->setStackSize(kStackBytes);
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

void BackgroundPool::becomeWorkerThread()
{
    thread_local bool worker = false;
    if (worker)
        return;
    worker = true;
#ifdef SCHED_BATCH
    // Same share of the processor (and the same nice value), but a wake-up never preempts the
    // running thread: the main thread that hands work over goes on with its turn.
    const sched_param none {};
    ::sched_setscheduler(0, SCHED_BATCH, &none);
#endif
}

BackgroundPool::Thread::Thread(std::function<void()> work) : m_thread(QThread::create(std::move(work)))
{
    m_thread->setStackSize(kStackBytes);
    m_thread->start();
}

BackgroundPool::Thread::~Thread() { join(); }

void BackgroundPool::Thread::join() { m_thread->wait(); }

} // namespace bc
