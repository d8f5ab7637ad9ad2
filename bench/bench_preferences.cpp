// The preferences window on a large archive (200,000 rows): the excluded-apps list, the database
// size reading, the backup (beside the sqlite3 shell's ".backup" of the same file, with live
// captures stored on the main thread while it copies), opening the window and switching tabs.
// The window's work goes through the real views, store and threads; the main loop's longest gap
// is measured while the background work runs.

#include "BenchMain.h"
#include "ArchiveSeeder.h"
#include "MainLoopProbe.h"
#include "SqliteShell.h"

#include "capture/NotificationListener.h"
#include "platform/Paths.h"
#include "platform/Time2001.h"
#include "preferences/ExcludedAppsView.h"
#include "preferences/PreferencesView.h"
#include "preferences/PrefTabItem.h"
#include "store/CofraStore.h"
#include "store/PreferencesStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRows = 200000;

struct Setup {
    QTemporaryDir dir;
    QString archive;
    QString backups;
    std::unique_ptr<bc::NotificationListener> listener;
};

Setup& setup()
{
    static Setup* s = [] {
        auto* s = new Setup;
        // The program's own places, in a folder of the benchmark's.
        qputenv("HOME", s->dir.filePath("home").toUtf8());
        qputenv("XDG_DATA_HOME", s->dir.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", s->dir.filePath("config").toUtf8());
        QDir().mkpath(s->dir.filePath("home"));
        s->backups = s->dir.filePath("backups");
        QDir().mkpath(s->backups);
        bc::CofraStore& store = bc::CofraStore::shared();
        s->archive = store.dbPath();
        bcbench::seedLargeArchive(s->archive, kRows, 20);
        store.checkpoint();
        s->listener = std::make_unique<bc::NotificationListener>();
        std::printf("archive: %d rows, %lld bytes, %lld distinct (bundle id, name) pairs\n", kRows,
            static_cast<long long>(QFileInfo(s->archive).size()), static_cast<long long>(store.distinctApps().size()));
        std::fflush(stdout);
        return s;
    }();
    return *s;
}

void BM_DistinctApps(benchmark::State& state)
{
    Setup& s = setup();
    bc::CofraStore& store = bc::CofraStore::shared();
    const bcbench::ShellTime shell = bcbench::shellTime(s.archive, QString::fromUtf8(bc::CofraStore::distinctAppsStatement()));
    for (auto _ : state) {
        auto apps = store.distinctApps();
        if (apps.size() != 80) {
            state.SkipWithError("unexpected list");
            break;
        }
        benchmark::DoNotOptimize(apps);
    }
    state.counters["shell_real_ms"] = shell.realMs;
    state.counters["shell_cpu_ms"] = shell.cpuMs;
}
BENCHMARK(BM_DistinctApps)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The sheet as the user opens it: shown at once, the list arrives from its background reading.
void BM_ExcludedAppsSheetLoad(benchmark::State& state)
{
    Setup& s = setup();
    bc::PreferencesView view(bc::PreferencesStore::shared(), *s.listener);
    view.show();
    double gap = 0;
    for (auto _ : state) {
        bc::ExcludedAppsView sheet(bc::PreferencesStore::shared(), &view);
        bcbench::MainLoopProbe probe;
        sheet.show();
        probe.runUntil([&] { return sheet.loadCount() > 0; });
        gap = std::max(gap, probe.longestGapMs());
        if (sheet.apps().size() != 80) {
            state.SkipWithError("unexpected list");
            break;
        }
    }
    state.counters["main_loop_gap_ms"] = gap;
}
BENCHMARK(BM_ExcludedAppsSheetLoad)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DatabaseSizeReading(benchmark::State& state)
{
    Setup& s = setup();
    bc::PreferencesView view(bc::PreferencesStore::shared(), *s.listener);
    double gap = 0;
    for (auto _ : state) {
        int arrived = 0;
        const auto c = QObject::connect(&view, &bc::PreferencesView::cofraSizeChanged, [&] { ++arrived; });
        bcbench::MainLoopProbe probe;
        view.refreshDatabaseSize();
        probe.runUntil([&] { return arrived > 0; });
        QObject::disconnect(c);
        gap = std::max(gap, probe.longestGapMs());
    }
    state.counters["main_loop_gap_ms"] = gap;
}
BENCHMARK(BM_DatabaseSizeReading)->Unit(benchmark::kMillisecond)->Iterations(20);

// The backup as the Storage tab runs it, while captures are stored on the main thread every
// 10 ms; beside it the shell's ".backup" of the same file.
void BM_Backup(benchmark::State& state)
{
    Setup& s = setup();
    const QString shellDest = s.backups + "/shell.db";
    const double shellMs = bcbench::shellBackupMs(s.archive, shellDest);
    bc::PreferencesView view(bc::PreferencesStore::shared(), *s.listener);
    bc::CofraStore& store = bc::CofraStore::shared();
    double gap = 0;
    double slowestCapture = 0;
    int captured = 0;
    int serial = 0;
    double totalMs = 0;
    for (auto _ : state) {
        bool done = false;
        bool ok = false;
        const auto c = QObject::connect(&view, &bc::PreferencesView::backupFinished, [&](bool result) {
            done = true;
            ok = result;
        });
        QTimer captures;
        captures.setTimerType(Qt::PreciseTimer);
        QObject::connect(&captures, &QTimer::timeout, [&] {
            bc::CapturedNotification n;
            n.appBundleId = QStringLiteral("com.example.live");
            n.appName = QStringLiteral("Live");
            n.title = QStringLiteral("Live %1").arg(++serial);
            n.body = QStringLiteral("A capture stored while the backup runs");
            n.timestamp = QDateTime::currentDateTime();
            QElapsedTimer t;
            t.start();
            if (store.insert(n))
                ++captured;
            slowestCapture = std::max(slowestCapture, t.nsecsElapsed() / 1e6);
        });
        captures.start(10);
        bcbench::MainLoopProbe probe;
        QElapsedTimer t;
        t.start();
        view.copyBackup(s.backups + "/cofra-backup.db");
        probe.runUntil([&] { return done; });
        const double ms = t.nsecsElapsed() / 1e6;
        captures.stop();
        QObject::disconnect(c);
        if (!ok) {
            state.SkipWithError("the backup failed");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        totalMs += ms;
        gap = std::max(gap, probe.longestGapMs());
    }
    const double oursMs = totalMs / std::max<double>(1, static_cast<double>(state.iterations()));
    state.counters["shell_backup_ms"] = shellMs;
    state.counters["ratio_to_shell"] = shellMs > 0 ? oursMs / shellMs : -1;
    state.counters["main_loop_gap_ms"] = gap;
    state.counters["slowest_capture_ms"] = slowestCapture;
    state.counters["captures_stored"] = captured;
    std::printf("backup of %lld bytes: ours %.1f ms (mean, with captures every 10 ms), sqlite3 shell .backup %.1f ms, "
                "ratio %.2f; main loop's longest gap %.1f ms; slowest capture %.2f ms\n",
        static_cast<long long>(QFileInfo(s.archive).size()), oursMs, shellMs, shellMs > 0 ? oursMs / shellMs : -1.0,
        gap, slowestCapture);
    std::fflush(stdout);
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Building the window, showing it and painting it once: the first opening.
void BM_OpenPreferencesWindow(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        bc::PreferencesView view(bc::PreferencesStore::shared(), *s.listener);
        view.setWindowTitle(QStringLiteral("Preferences"));
        view.resize(480, 500);
        view.show();
        view.repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        view.close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPreferencesWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

// A click on a tab: the new tab shown and painted (the window's height animation then runs by
// itself for 180 ms, frame by frame).
void BM_SwitchTab(benchmark::State& state)
{
    Setup& s = setup();
    bc::PreferencesView view(bc::PreferencesStore::shared(), *s.listener);
    view.resize(480, 500);
    view.show();
    QCoreApplication::processEvents();
    const QList<bc::PrefTab> tabs = bc::allPrefTabs();
    int i = 0;
    for (auto _ : state) {
        const bc::PrefTab tab = tabs.at(++i % tabs.size());
        view.tabItem(tab)->click();
        view.repaint();
        QCoreApplication::processEvents();
        if (view.selectedTab() != tab) {
            state.SkipWithError("the tab did not change");
            break;
        }
    }
}
BENCHMARK(BM_SwitchTab)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
    return bcbench::runBenchmarks<QApplication>(argc, argv, [] { setup(); });
}
