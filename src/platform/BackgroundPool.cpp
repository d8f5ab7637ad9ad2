#include "platform/BackgroundPool.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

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
        // The ordinary policy, whichever thread starts one of its threads (a thread of the batch
        // pool would otherwise pass SCHED_BATCH on).
        p->setThreadPriority(QThread::NormalPriority);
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

namespace {

// Sets SCHED_BATCH on the calling thread for the rest of its life (once per thread): the same
// share of the processor and the same nice value, but a wake-up never preempts the running thread.
void setBatchSchedulingForThreadLife()
{
    thread_local bool batch = false;
    if (batch)
        return;
    batch = true;
#ifdef SCHED_BATCH
    const sched_param none {};
    ::sched_setscheduler(0, SCHED_BATCH, &none);
#endif
}

} // namespace

QThreadPool& BackgroundPool::batchPool()
{
    static QThreadPool* instance = [] {
        // A new thread takes the scheduling policy of the thread that starts it, and a pool starts
        // its threads from whichever thread hands it work: a batch thread handing work to another
        // pool would leave SCHED_BATCH on that pool's threads. Qt's shared pool starts its threads
        // under the ordinary policy, set explicitly, before any thread here runs (the background
        // pool sets it for itself).
        QThreadPool::globalInstance()->setThreadPriority(QThread::NormalPriority);
        auto* p = new QThreadPool;
        p->setMaxThreadCount(kBatchThreads);
        p->setStackSize(kStackBytes);
        return p;
    }();
    return *instance;
}

QFuture<void> BackgroundPool::runOnBatchThread(std::function<void()> work)
{
    // Only this pool's threads are ever switched: a thread of a shared pool would keep the policy
    // for whatever work it takes next.
    return QtConcurrent::run(&batchPool(), [work = std::move(work)] {
        setBatchSchedulingForThreadLife();
        work();
    });
}

BackgroundPool::Thread::Thread(std::function<void()> work) : m_thread(QThread::create(std::move(work)))
{
    m_thread->setStackSize(kStackBytes);
    m_thread->start();
}

BackgroundPool::Thread::~Thread() { join(); }

void BackgroundPool::Thread::join() { m_thread->wait(); }

} // namespace bc
