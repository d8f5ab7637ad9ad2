// The preferences window on a large archive (200,000 rows): the excluded-apps list, the database
// size reading, the backup (with live captures stored on the main thread while it copies, and
// beside the sqlite3 shell's ".backup" of the same file), opening the window and switching tabs.
// The window's work goes through the real views, store and threads; the main loop's longest gap
// is measured from the user's step on, while the background work runs.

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
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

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
        bcbench::removeWhenTheRunEnds(s->dir.path());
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

// The list of archived apps the excluded-apps sheet reads, beside the shell's same statement on
// the same file: both single-threaded, so CPU time against CPU time (the shell's own timer,
// user + sys). Both run on one processor (SameProcessor): the virtual processors of a machine
// differ in speed, one from another and from moment to moment (the same loop seen to take 1.4
// times as long on one of eight as on another a second later), and the ratio of our thread's time
// on one of them to the shell's on another swung from 1.0 to 1.6 between runs of this program.
// The machine also has slow stretches of a second or more; so the rounds (the shell's 7 runs, our
// 7) alternate which side goes first, and the figure is our best run against the shell's best.
void BM_DistinctApps(benchmark::State& state)
{
    Setup& s = setup();
    bc::CofraStore& store = bc::CofraStore::shared();
    const QString statement = QString::fromUtf8(bc::CofraStore::distinctAppsStatement());
    constexpr int kRuns = 7;
    const bcbench::SameProcessor here;
    // The first read of a process brings its memory in.
    store.distinctApps();
    double bestCpu = -1;
    double bestShellCpu = -1;
    int round = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((round + turn) % 2 == 0) {
                const bcbench::ShellTime shell = bcbench::shellTime(s.archive, statement, ".output /dev/null\n", kRuns);
                if (shell.cpuMs <= 0) {
                    state.SkipWithError("the sqlite3 shell is missing or failed: the target cannot be checked");
                    return;
                }
                bestShellCpu = bestShellCpu < 0 ? shell.cpuMs : std::min(bestShellCpu, shell.cpuMs);
                continue;
            }
            for (int run = 0; run < kRuns; ++run) {
                const double cpu0 = bcbench::threadCpuMs();
                auto apps = store.distinctApps();
                const double cpu = bcbench::threadCpuMs() - cpu0;
                bestCpu = bestCpu < 0 ? cpu : std::min(bestCpu, cpu);
                if (apps.size() != 80) {
                    state.SkipWithError("unexpected list");
                    return;
                }
                benchmark::DoNotOptimize(apps);
            }
        }
        ++round;
    }
    state.counters["shell_cpu_ms"] = bestShellCpu;
    state.counters["best_cpu_ms"] = bestCpu;
    state.counters["cpu_times_shell"] = bestCpu / bestShellCpu;
    state.counters["processor"] = here.processor();
}
BENCHMARK(BM_DistinctApps)->Unit(benchmark::kMillisecond)->Iterations(5);
// The same statement on the same file, its rows turned into our own values as the shell turns
// them into text: no slower than the shell, within the few milliseconds its timer is off by.
[[maybe_unused]] const bool kDistinctAppsTarget = bcbench::atMost("BM_DistinctApps", "cpu_times_shell", 1.2);

double median(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const std::size_t n = ms.size();
    return n == 0 ? 0 : (n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2);
}

// The sheet as the user opens it from the Privacy tab: built and shown at once, the list arrives
// from its background reading and is painted. The probe runs from the click on, so building and
// showing the sheet count. Each iteration is one round, one opening of the sheet, and its figure
// is the longest gap of that opening; the target judges the best round. On a busy machine the
// loop also waits for a processor now and then, which lengthens a gap at random (70 ms seen at a
// load of 5 where the sheet alone holds it 10-15 ms): the best of several openings leaves those
// waits out, while a sheet that holds the loop longer does so in every round. The worst round and
// the median are shown beside it.
constexpr int kSheetRounds = 10;

void BM_ExcludedAppsSheetLoad(benchmark::State& state)
{
    Setup& s = setup();
    bc::PreferencesView view(bc::PreferencesStore::shared(), *s.listener);
    view.show();
    QCoreApplication::processEvents();
    std::vector<double> gaps;
    for (auto _ : state) {
        bcbench::MainLoopProbe probe;
        const bool loaded = probe.runAction([&] { view.setShowExcludedAppsSheet(true); },
            [&] { return view.excludedAppsSheet() && view.excludedAppsSheet()->loadCount() > 0; }, 60000);
        gaps.push_back(probe.longestGapMs());
        const bool complete = loaded && view.excludedAppsSheet()->apps().size() == 80;
        state.PauseTiming();
        view.setShowExcludedAppsSheet(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError("unexpected list");
            break;
        }
    }
    if (gaps.empty())
        return;
    state.counters["main_loop_gap_ms"] = *std::min_element(gaps.begin(), gaps.end());
    state.counters["median_gap_ms"] = median(gaps);
    state.counters["worst_gap_ms"] = *std::max_element(gaps.begin(), gaps.end());
}
BENCHMARK(BM_ExcludedAppsSheetLoad)->Unit(benchmark::kMillisecond)->Iterations(kSheetRounds);
// A click that opens a sheet: no step of the main loop longer than a frame, in the best round.
[[maybe_unused]] const bool kSheetTarget = bcbench::atMost("BM_ExcludedAppsSheetLoad", "main_loop_gap_ms", 16);

void BM_DatabaseSizeReading(benchmark::State& state)
{
    Setup& s = setup();
    bc::PreferencesView view(bc::PreferencesStore::shared(), *s.listener);
    double gap = 0;
    for (auto _ : state) {
        int arrived = 0;
        const auto c = QObject::connect(&view, &bc::PreferencesView::cofraSizeChanged, [&] { ++arrived; });
        bcbench::MainLoopProbe probe;
        probe.runAction([&] { view.refreshDatabaseSize(); }, [&] { return arrived > 0; });
        QObject::disconnect(c);
        gap = std::max(gap, probe.longestGapMs());
    }
    state.counters["main_loop_gap_ms"] = gap;
}
BENCHMARK(BM_DatabaseSizeReading)->Unit(benchmark::kMillisecond)->Iterations(20);
// The reading runs whenever the Storage tab shows: it must not hold the loop for a frame.
[[maybe_unused]] const bool kSizeTarget = bcbench::atMost("BM_DatabaseSizeReading", "main_loop_gap_ms", 16);

struct BackupRun {
    double ms = -1; // from the call to its end reported on the main thread; -1 when it failed
    double gapMs = 0;
};

// One backup as the Storage tab runs it once the save panel has answered: the copy off the main
// thread, its end reported on the main thread. The main loop is probed from the call on.
BackupRun runBackup(bc::PreferencesView& view, const QString& destination)
{
    bool done = false;
    bool ok = false;
    const auto c = QObject::connect(&view, &bc::PreferencesView::backupFinished, [&](bool result) {
        done = true;
        ok = result;
    });
    bcbench::MainLoopProbe probe;
    QElapsedTimer t;
    t.start();
    probe.runAction([&] { view.copyBackup(destination); }, [&] { return done; });
    const double ms = t.nsecsElapsed() / 1e6;
    QObject::disconnect(c);
    return { ok ? ms : -1, probe.longestGapMs() };
}

// The backup while captures are stored on the main thread every 10 ms, as they are while the
// user works: neither the copy nor a capture waiting for one of its steps may hold the loop.
void BM_Backup(benchmark::State& state)
{
    Setup& s = setup();
    bc::PreferencesView view(bc::PreferencesStore::shared(), *s.listener);
    bc::CofraStore& store = bc::CofraStore::shared();
    double gap = 0;
    double slowestCapture = 0;
    int captured = 0;
    int serial = 0;
    for (auto _ : state) {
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
        const BackupRun run = runBackup(view, s.backups + "/cofra-backup.db");
        captures.stop();
        if (run.ms < 0) {
            state.SkipWithError("the backup failed");
            break;
        }
        state.SetIterationTime(run.ms / 1000.0);
        gap = std::max(gap, run.gapMs);
    }
    state.counters["main_loop_gap_ms"] = gap;
    state.counters["slowest_capture_ms"] = slowestCapture;
    state.counters["captures_stored"] = captured;
    std::printf("backup of %lld bytes with captures every 10 ms: main loop's longest gap %.1f ms; slowest capture %.2f ms\n",
        static_cast<long long>(QFileInfo(s.archive).size()), gap, slowestCapture);
    std::fflush(stdout);
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
// The user goes on working while the copy runs: no step of the main loop longer than a frame.
[[maybe_unused]] const bool kBackupGapTarget = bcbench::atMost("BM_Backup", "main_loop_gap_ms", 16);

// The backup beside the sqlite3 shell's ".backup" of the same file, like with like: no captures
// on either side, both at normal priority, the runs alternating (ours, the shell's, ours, ...)
// and median against median. The shell's figure is its run less a run that only starts and opens
// the file.
void BM_BackupBesideTheShell(benchmark::State& state)
{
    Setup& s = setup();
    bc::PreferencesView view(bc::PreferencesStore::shared(), *s.listener);
    std::vector<double> ours;
    std::vector<double> shellCopy;
    std::vector<double> shellIdle;
    for (auto _ : state) {
        const BackupRun run = runBackup(view, s.backups + "/cofra-backup.db");
        if (run.ms < 0) {
            state.SkipWithError("the backup failed");
            break;
        }
        state.SetIterationTime(run.ms / 1000.0);
        ours.push_back(run.ms);
        state.PauseTiming();
        const bcbench::ShellBackupRun shell = bcbench::shellBackupRun(s.archive, s.backups + "/shell.db");
        state.ResumeTiming();
        if (shell.copyMs < 0) {
            state.SkipWithError("the sqlite3 shell is missing or failed: the target cannot be checked");
            break;
        }
        shellCopy.push_back(shell.copyMs);
        shellIdle.push_back(shell.idleMs);
    }
    if (ours.empty() || shellCopy.empty())
        return;
    const double oursMs = median(ours);
    const double shellMs = median(shellCopy) - median(shellIdle);
    state.counters["ours_median_ms"] = oursMs;
    state.counters["shell_backup_median_ms"] = shellMs;
    state.counters["ratio_to_shell"] = shellMs > 0 ? oursMs / shellMs : 1e9;
    std::printf("backup of %lld bytes, median of %zu: ours %.1f ms, sqlite3 shell .backup %.1f ms "
                "(%.1f ms less %.1f ms to start and open), ratio %.2f\n",
        static_cast<long long>(QFileInfo(s.archive).size()), ours.size(), oursMs, shellMs, median(shellCopy),
        median(shellIdle), shellMs > 0 ? oursMs / shellMs : -1.0);
    std::fflush(stdout);
}
BENCHMARK(BM_BackupBesideTheShell)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
[[maybe_unused]] const bool kBackupShellTarget = bcbench::atMost("BM_BackupBesideTheShell", "ratio_to_shell", 1.5);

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
// The window is small and reads nothing on the main thread: it opens within a frame, with room
// for the window manager's own work (the main thread's CPU time, which a busy machine does not
// lengthen), and within two frames of wall-clock time, which also counts any wait.
[[maybe_unused]] const bool kOpenTargets = bcbench::atMost("BM_OpenPreferencesWindow", bcbench::kCpuMs, 12)
    && bcbench::atMost("BM_OpenPreferencesWindow", bcbench::kRealMs, 33);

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
// A click on a tab: the new tab painted within a third of a frame of CPU time, the rest of it
// left to the height animation that follows, and within a frame of wall-clock time, waits
// included.
[[maybe_unused]] const bool kSwitchTargets = bcbench::atMost("BM_SwitchTab", bcbench::kCpuMs, 6)
    && bcbench::atMost("BM_SwitchTab", bcbench::kRealMs, 16);

} // namespace

int main(int argc, char** argv)
{
    return bcbench::runBenchmarks<QApplication>(argc, argv, [] { setup(); });
}
