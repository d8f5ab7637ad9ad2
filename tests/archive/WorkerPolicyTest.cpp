// The archive window's workers run under SCHED_BATCH, so that handing them work never takes the
// processor from the main thread. They have a pool of their own: work started later on Qt's
// shared pool (an export, a backup) runs under the ordinary policy, whatever the window did.

#include "ArchiveTestUtil.h"
#include "archive/ArchiveActions.h"
#include "archive/ArchiveListAdapter.h"
#include "archive/ArchiveWindowState.h"
#include "archive/InlineBannerStrip.h"
#include "capture/NotificationListener.h"
#include "platform/BackgroundPool.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "store/PreferencesStore.h"
#include "support/fakes/FakeClock.h"

#include <QTemporaryDir>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

using namespace archivetest;
using bc::ArchiveWindowState;

namespace {

// The scheduling policy of every thread `pool` can run at once: as many tasks as it has threads,
// each held until all have started, so each runs on a thread of its own.
std::vector<int> policiesOfEveryThread(QThreadPool& pool)
{
    const int threads = pool.maxThreadCount();
    std::atomic<int> started { 0 };
    std::mutex lock;
    std::vector<int> policies;
    for (int i = 0; i < threads; ++i)
        pool.start([&] {
            ++started;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (started < threads && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::lock_guard<std::mutex> hold(lock);
            policies.push_back(::sched_getscheduler(0));
        });
    pool.waitForDone();
    EXPECT_EQ(int(started), threads) << "the pool did not run all its threads at once";
    return policies;
}

class WorkerPolicyTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    bc::UserDefaults defaults;
    bc::FakeClock clock { kBase };
    bc::CofraStore store { dir.path() + "/cofra.db", defaults, clock };
    bc::PreferencesStore prefs { defaults };
    bc::NotificationListener::Services listenerServices()
    {
        bc::NotificationListener::Services s;
        s.store = &store;
        return s;
    }
    bc::NotificationListener listener { listenerServices() };
    ArchiveWindowState model { listener };
    bc::InlineBannerStrip banner { clock };
};

} // namespace

TEST_F(WorkerPolicyTest, OtherPoolsRunUnderTheOrdinaryPolicyAfterTheWindowsWork)
{
    for (int i = 0; i < 30; ++i) {
        const auto row = notification().app(QStringLiteral("A")).title(QString::number(i)).at(kBase.addSecs(-60 * i));
        ASSERT_TRUE(store.insert(row.build()));
    }
    listener.publishFetched(listener.fetchPage());
    const struct {
        const char* work;
        std::function<void()> run;
    } windowWork[] = {
        { "the window's changes",
            [&] {
                bc::ArchiveActions actions { model, store, banner, clock };
                actions.togglePin(model.page().at(3));
                actions.loadOlder();
                actions.refreshTotalCount();
                ASSERT_TRUE(bctest::waitUntil([&] { return !actions.isBusy(); }));
            } },
        { "the list's spare entries",
            [&] {
                bc::ArchiveListAdapter adapter(prefs);
                for (int round = 0; round < 3; ++round)
                    adapter.setEntries(QList<bc::ArchiveListEntry>(5000));
                // The adapter waits for the spare being made when it goes.
            } },
    };
    const struct {
        const char* name;
        QThreadPool* pool;
    } pools[] = {
        { "Qt's shared pool", QThreadPool::globalInstance() },
        { "the background pool", &bc::BackgroundPool::pool() },
    };
    for (const auto& w : windowWork) {
        w.run();
        for (const auto& p : pools) {
            // Its threads, and threads it starts when a window's worker hands it work (a thread
            // takes the policy of the thread that starts it unless told otherwise).
            for (const int policy : policiesOfEveryThread(*p.pool))
                EXPECT_EQ(policy, SCHED_OTHER) << p.name << " after " << w.work;
            std::vector<int> startedByAWorker;
            bc::BackgroundPool::runOnBatchThread([&] { startedByAWorker = policiesOfEveryThread(*p.pool); })
                .waitForFinished();
            EXPECT_FALSE(startedByAWorker.empty());
            for (const int policy : startedByAWorker)
                EXPECT_EQ(policy, SCHED_OTHER) << p.name << " handed work by a window's worker";
        }
    }
}

TEST_F(WorkerPolicyTest, TheWindowsWorkersRunUnderBatchScheduling)
{
    std::atomic<int> policy { -1 };
    bc::BackgroundPool::runOnBatchThread([&] { policy = ::sched_getscheduler(0); }).waitForFinished();
    EXPECT_EQ(policy, SCHED_BATCH);
}
