// The start-up catch-up over a system notification database of 100,000 records: it runs off the
// main thread, and the main event loop keeps turning while it does (largest gap between the ticks
// of a 1 ms timer, target at most 50 ms). And the way of one record from another connection's
// write to the archive through the write-ahead log's file event (target: within a second).

#include "BenchMain.h"
#include "capture/NotificationListener.h"
#include "platform/Clock.h"
#include "platform/FakeAccessibility.h"
#include "platform/FakeWorkspace.h"
#include "platform/FileWatcher.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "store/DiagnosticsStore.h"
#include "store/PreferencesStore.h"
#include "support/NotificationDbBuilder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kRecords = 100000;

const QString& databasePath()
{
    static QTemporaryDir dir;
    // Spread over the last 20 days, so the first catch-up reads every record.
    static const double newest = bc::Clock::system().now2001() - 60;
    static const QString path = bctest::writeLargeUsernotedDb(dir.path() + QStringLiteral("/db2/db"), kRecords,
        [](int i) { return newest - (kRecords - i) * 17.0; });
    return path;
}

// An engine on an archive of its own in a temporary folder, with fake desktop services.
struct Engine {
    Engine(const QString& usernotedDbPath, bc::Clock& clock, bc::FileWatcher* watcher)
        : store(dir.path() + QStringLiteral("/cofra.db"), defaults, clock)
        , diagnostics(clock, [this]() -> bc::CofraStore& { return store; })
        , preferences(defaults)
    {
        bc::NotificationListener::Services s;
        s.store = &store;
        s.diagnostics = &diagnostics;
        s.preferences = &preferences;
        s.defaults = &defaults;
        s.clock = &clock;
        s.workspace = &workspace;
        s.accessibility = &accessibility;
        s.fileWatcher = watcher;
        s.usernotedDbPath = usernotedDbPath;
        s.legacyFolder = dir.path() + QStringLiteral("/none");
        listener = std::make_unique<bc::NotificationListener>(s);
    }

    QTemporaryDir dir;
    bc::UserDefaults defaults;
    bc::CofraStore store;
    bc::DiagnosticsStore diagnostics;
    bc::PreferencesStore preferences;
    bc::FakeWorkspace workspace;
    bc::FakeAccessibility accessibility;
    std::unique_ptr<bc::NotificationListener> listener;
};

void BM_CatchUpKeepsTheMainLoopFree(benchmark::State& state)
{
    const QString& usernoted = databasePath();
    double worstGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bc::FakeFileWatcher watcher;
        Engine engine(usernoted, bc::Clock::system(), &watcher);
        bc::NotificationListener& listener = *engine.listener;
        bc::CofraStore& store = engine.store;
        state.ResumeTiming();

        QElapsedTimer sinceTick;
        QElapsedTimer total;
        total.start();
        double gap = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const double g = sinceTick.nsecsElapsed() / 1e6;
            if (g > 20)
                std::fprintf(stderr, "gap %.1f ms at %lld ms\n", g, static_cast<long long>(total.elapsed()));
            gap = std::max(gap, g);
            sinceTick.restart();
        });
        sinceTick.start();
        ticker.start(1);
        listener.startCatchUp();
        // An idle main loop, as in the program: it wakes for the ticks and the catch-up's steps.
        QEventLoop loop;
        QTimer done;
        QObject::connect(&done, &QTimer::timeout, [&] {
            if (!listener.isCatchUpRunning())
                QTimer::singleShot(50, &loop, &QEventLoop::quit); // its last main-thread steps
        });
        done.start(20);
        loop.exec();
        ticker.stop();
        worstGap = std::max(worstGap, gap);
        if (store.count() != kRecords)
            state.SkipWithError("catch-up did not store every record");
        if (listener.notifications().size() != bc::NotificationListener::kPageSize)
            state.SkipWithError("catch-up did not publish the newest page");
    }
    state.counters["max_main_loop_gap_ms"] = worstGap;
    std::fprintf(stderr, "largest gap between main-loop ticks: %.1f ms\n", worstGap);
    if (worstGap > 50)
        state.SkipWithError("the main loop was held for more than 50 ms");
}
BENCHMARK(BM_CatchUpKeepsTheMainLoopFree)->Unit(benchmark::kMillisecond)->Iterations(1);

// One record written by another connection, from its commit to its row in the archive. The poll
// timer runs on a clock that never moves, so only the file event can bring it.
void BM_WrittenRecordReachesTheArchive(benchmark::State& state)
{
    QTemporaryDir dir;
    bctest::UsernotedDbBuilder writer(dir.path() + QStringLiteral("/db2/db"));
    writer.addApp(1, QStringLiteral("com.example.Notes"));
    bc::FakeClock clock(QDateTime::currentDateTime());
    Engine engine(writer.path(), clock, nullptr); // nullptr: the engine's own inotify watcher
    bc::CofraStore& store = engine.store;
    engine.listener->start();
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();

    double worst = 0;
    qint64 recId = 1;
    for (auto _ : state) {
        const int before = store.count();
        QElapsedTimer elapsed;
        elapsed.start();
        writer.addRecord(recId++, 1, bctest::UsernotedBlob::request(QStringLiteral("Written"), QStringLiteral("now")),
            clock.now2001());
        while (store.count() == before && elapsed.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double ms = elapsed.nsecsElapsed() / 1e6;
        worst = std::max(worst, ms);
        if (store.count() == before) {
            state.SkipWithError("the record did not reach the archive within 5 s");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_ms"] = worst;
    if (worst > 1000)
        state.SkipWithError("a record took more than a second to reach the archive");
}
BENCHMARK(BM_WrittenRecordReachesTheArchive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    return bcbench::runBenchmarks<QApplication>(argc, argv, [] { databasePath(); });
}
