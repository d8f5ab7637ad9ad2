// The start-up catch-up over a system notification database of 100,000 records: it runs off the
// main thread, and the main event loop keeps turning while it does (largest gap between the ticks
// of a 1 ms timer, target at most 50 ms).

#include "capture/NotificationListener.h"
#include "platform/Clock.h"
#include "platform/FakeAccessibility.h"
#include "platform/FileWatcher.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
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

class BenchWorkspace : public bc::Workspace {
public:
    QList<bc::RunningApp> runningApps() override { return {}; }
    bool openUrl(const QUrl&) override { return false; }
    bool openApplication(const QString&) override { return false; }
    std::optional<QString> applicationPath(const QString&) override { return std::nullopt; }
    QIcon applicationIcon(const QString&) override { return {}; }
    void activateSelf() override {}
};

const QString& databasePath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.path() + QStringLiteral("/db2/db");
        bctest::UsernotedDbBuilder db(p);
        for (int app = 1; app <= 40; ++app)
            db.addApp(app, QStringLiteral("com.example.app%1").arg(app));
        // Spread over the last 20 days, so the first catch-up reads every record.
        const double newest = bc::Clock::system().now2001() - 60;
        db.begin();
        for (int i = 1; i <= kRecords; ++i) {
            const QByteArray blob = bctest::UsernotedBlob::request(QStringLiteral("Message %1").arg(i),
                QStringLiteral("Body of notification number %1, with some ordinary text in it.").arg(i), {}, 1500);
            db.addRecord(i, 1 + i % 40, blob, newest - (kRecords - i) * 17.0);
        }
        db.commit();
        return p;
    }();
    return path;
}

void BM_CatchUpKeepsTheMainLoopFree(benchmark::State& state)
{
    const QString& usernoted = databasePath();
    double worstGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        bc::UserDefaults defaults;
        bc::CofraStore store(dir.path() + QStringLiteral("/cofra.db"), defaults, bc::Clock::system());
        bc::DiagnosticsStore diagnostics(bc::Clock::system(), [&store]() -> bc::CofraStore& { return store; });
        bc::PreferencesStore preferences(defaults);
        BenchWorkspace workspace;
        bc::FakeAccessibility accessibility;
        bc::FakeFileWatcher watcher;
        bc::NotificationListener::Services s;
        s.store = &store;
        s.diagnostics = &diagnostics;
        s.preferences = &preferences;
        s.defaults = &defaults;
        s.workspace = &workspace;
        s.accessibility = &accessibility;
        s.fileWatcher = &watcher;
        s.usernotedDbPath = usernoted;
        s.legacyFolder = dir.path() + QStringLiteral("/none");
        bc::NotificationListener listener(s);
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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    databasePath();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
