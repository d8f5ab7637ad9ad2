// The diagnostics window in use: the window open and idle, the live log at 100 new lines a
// second with 200 lines shown, typing in its text filter, opening it, and the database actions on
// a 200,000-row archive, which must leave the main loop free while they run.

#include "BenchMain.h"
#include "ArchiveSeeder.h"
#include "MainLoopProbe.h"

#include "diagnostics/DatabaseSectionView.h"
#include "diagnostics/DiagnosticsView.h"
#include "diagnostics/DiagnosticsWindow.h"
#include "diagnostics/LogListView.h"
#include "platform/Time2001.h"
#include "store/CofraStore.h"
#include "store/DiagnosticsStore.h"
#include "support/fakes/FakeSavePanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace bc;
using Level = DiagnosticEntry::Level;
using Category = DiagnosticEntry::Category;

namespace {

constexpr int kArchiveRows = 200000;

// The archive of the benchmarks that need a large one, seeded on first use.
void ensureLargeArchive()
{
    static const bool seeded = [] {
        CofraStore& archive = CofraStore::shared(); // makes the archive and its schema
        {
            // A year of notifications from 80 apps, some pinned.
            bcbench::ArchiveSeeder seeder(archive.dbPath());
            const double now = bc::time2001::fromDateTime(QDateTime::currentDateTime());
            for (int i = 0; i < kArchiveRows; ++i) {
                const QByteArray app = QByteArray::number(i % 80);
                seeder.insert(i + 1, "com.example.app" + app, "App " + app, "Message " + QByteArray::number(i),
                    "Body of notification " + QByteArray::number(i) + " with some ordinary text in it.",
                    now - 365 * 86400.0 * (kArchiveRows - i) / kArchiveRows, i % 10000 == 0);
            }
        }
        std::printf("archive: %lld rows at %s\n", static_cast<long long>(archive.count()), qPrintable(archive.dbPath()));
        std::fflush(stdout);
        return true;
    }();
    (void)seeded;
}

QTemporaryDir& outDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A mix of what the capture layers write, now and then a very long line.
QString lineText(int i)
{
    switch (i % 7) {
    case 0:
        return QStringLiteral("Captured notification from [App %1]").arg(i % 80);
    case 1:
        return QStringLiteral("Polling usernoted DB (ts: %1.5)").arg(763650000 + i);
    case 2:
        return QStringLiteral("Notification from [Messages \u202Eevil\u202C %1]").arg(i);
    case 3:
        return QStringLiteral("Found %1 new record(s)").arg(i % 5 + 1);
    case 4:
        return i % 28 == 4 ? QString(10 * 1024, u'x') : QStringLiteral("Poll complete — no new records");
    case 5:
        return QString("A long status line that wraps over the width of the window ").repeated(3);
    default:
        return QStringLiteral("Database integrity check passed");
    }
}

void logLine(int i)
{
    static const Category categories[] = { Category::usernoted, Category::usernoted, Category::ax, Category::usernoted,
        Category::usernoted, Category::system, Category::cofra };
    static const Level levels[] = { Level::success, Level::activity, Level::success, Level::success, Level::info,
        Level::warning, Level::success };
    DiagnosticsStore::shared().log(lineText(i), levels[i % 7], categories[i % 7]);
}

void fillLog()
{
    for (int i = 0; i < DiagnosticsStore::maxEntries; ++i)
        logLine(i);
}

std::unique_ptr<DiagnosticsView> openView()
{
    auto view = std::make_unique<DiagnosticsView>(DiagnosticsStore::shared(), CofraStore::shared());
    view->setWindowTitle(QStringLiteral("Brindlecast Diagnostics"));
    view->resize(760, 640);
    view->show();
    return view;
}

// A key press and release as the keyboard delivers them.
void typeKey(QWidget* w, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Prints the median, the 99th percentile and the largest of a set of timings.
void printSpread(const char* what, std::vector<double> ms)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %.2f ms, p99 %.2f ms, max %.2f ms over %zu\n", what, ms[ms.size() / 2],
        ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], ms.back(), ms.size());
    std::fflush(stdout);
}

// Counts the paint events of a widget.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

void settle(int ms = 50)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// CPU time of the whole process in ms: every thread, whatever woke it.
double processCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// How often the process went to sleep and was woken: its voluntary context switches.
long voluntarySwitches()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

// Counts the paint events of every widget of the program.
struct AllPaintsCounter : QObject {
    AllPaintsCounter() { qApp->installEventFilter(this); }
    ~AllPaintsCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

constexpr int kIdleSeconds = 20;

// The window as the tray opens it, left open while nothing happens: a full log, no new lines,
// the poll countdown running as the poller keeps it (its second ticks and the ring), the header's
// antenna pulsing. What the whole process spends meanwhile, over the wall time, is the cost of an
// idle window.
void BM_IdleWindow(benchmark::State& state)
{
    fillLog();
    openDiagnosticsWindow();
    QPointer<QWidget> window = findDiagnosticsWindow();
    if (!window) {
        state.SkipWithError("the window did not open");
        return;
    }
    settle(1500); // the statistics read at opening ends; the first frames are painted
    double cpuMs = 0;
    double wallMs = 0;
    int paints = 0;
    long wakeUps = 0;
    for (auto _ : state) {
        DiagnosticsStore::shared().startPollCountdown();
        AllPaintsCounter counter;
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = processCpuMs();
        const long switches0 = voluntarySwitches();
        QEventLoop loop;
        QTimer::singleShot(kIdleSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        cpuMs += processCpuMs() - cpu0;
        wakeUps += voluntarySwitches() - switches0;
        wallMs += wall.nsecsElapsed() / 1e6;
        paints += counter.count;
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
    }
    if (window)
        window->close();
    settle(100);
    std::printf("idle window: %.0f ms of CPU in %.1f s, %ld wake-ups, %d paint events\n", cpuMs, wallMs / 1000, wakeUps,
        paints);
    std::fflush(stdout);
    state.counters["cpu_percent_of_a_core"] = wallMs > 0 ? 100 * cpuMs / wallMs : 0;
    // What an idle window costs is mostly how often it wakes the program.
    state.counters["wakeups_per_s"] = wallMs > 0 ? wakeUps * 1000 / wallMs : 0;
    state.counters["paints_per_s"] = wallMs > 0 ? paints * 1000 / wallMs : 0;
}
BENCHMARK(BM_IdleWindow)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
[[maybe_unused]] const bool kIdleTarget = bcbench::atMost("BM_IdleWindow", "cpu_percent_of_a_core", 1.0);

// 100 lines a second for a second per iteration, with 200 lines shown. Each update is the log
// call (model and list follow) and the repaint of the list; the probe adds whatever else held
// the loop (the countdown ring and the header's pulse run meanwhile).
void BM_LiveLog100PerSecond(benchmark::State& state)
{
    fillLog();
    auto view = openView();
    DiagnosticsStore::shared().startPollCountdown();
    settle(200);
    double worstUpdate = 0;
    double worstGap = 0;
    int serial = 1000;
    std::vector<double> updates;
    std::vector<double> gaps;
    for (auto _ : state) {
        int logged = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            QElapsedTimer t;
            t.start();
            logLine(serial++);
            QCoreApplication::sendPostedEvents(); // the repaint of the list and the count
            worstUpdate = std::max(worstUpdate, t.nsecsElapsed() / 1e6);
            updates.push_back(t.nsecsElapsed() / 1e6);
            ++logged;
        });
        tick.start(10);
        bcbench::MainLoopProbe probe(qEnvironmentVariableIsSet("BC_BENCH_GAPS") ? 4 : 0);
        probe.runUntil([&] { return logged >= 100; });
        tick.stop();
        worstGap = std::max(worstGap, probe.longestGapMs());
        gaps.push_back(probe.longestGapMs());
    }
    printSpread("live log update", updates);
    printSpread("live log, longest loop gap per second", gaps);
    state.counters["update_max_ms"] = worstUpdate;
    state.counters["loop_gap_max_ms"] = worstGap;
    state.counters["rows_shown"] = view->logList()->model()->rowCount();
    if (worstGap > 16 || worstUpdate > 16)
        state.SkipWithError("an update held the main loop longer than 16 ms");
}
BENCHMARK(BM_LiveLog100PerSecond)->Unit(benchmark::kMillisecond)->Iterations(5);

// One keystroke in the text filter with 200 lines in the log: the filter runs, the list follows,
// and the window paints what changed. Typing and deleting alternate, so every keystroke changes
// the rows shown.
void BM_FilterKeystroke(benchmark::State& state)
{
    fillLog();
    auto view = openView();
    settle(100);
    QLineEdit* field = view->filterField();
    field->setFocus();
    PaintCounter listPaints(view->logList()->viewport());
    const char keys[] = { 'P', 'O', 'L', 'L' };
    int i = 0;
    double worst = 0;
    std::vector<double> times;
    std::vector<double> cpu;
    for (auto _ : state) {
        const int paintsBefore = listPaints.count;
        QElapsedTimer t;
        t.start();
        const double cpu0 = bcbench::threadCpuMs();
        const int step = i++ % 8;
        if (step < 4)
            typeKey(field, keys[step], QString(QChar(keys[step])).toLower());
        else
            typeKey(field, Qt::Key_Backspace, {});
        // The window's pending repaint runs here, as the next turn of the loop would run it.
        QCoreApplication::sendPostedEvents();
        const double ms = t.nsecsElapsed() / 1e6;
        cpu.push_back(bcbench::threadCpuMs() - cpu0);
        if (listPaints.count == paintsBefore) {
            state.SkipWithError("the list was not repainted");
            break;
        }
        worst = std::max(worst, ms);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    printSpread("filter keystroke", times);
    printSpread("filter keystroke, CPU time of the main thread", cpu);
    const double worstCpu = cpu.empty() ? 0 : *std::max_element(cpu.begin(), cpu.end());
    state.counters["keystroke_max_ms"] = worst;
    state.counters["keystroke_cpu_max_ms"] = worstCpu;
    state.counters["rows"] = DiagnosticsStore::shared().entries().size();
    // The wall time also counts waits for a CPU when the machine is busy with other work; what
    // the keystroke itself holds the loop for is its CPU time.
    if (worstCpu > 5)
        state.SkipWithError("a keystroke took longer than 5 ms");
}
BENCHMARK(BM_FilterKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

// Opening the window on the large archive with a full log: build, lay out and paint the first
// screen. The statistics load off the main thread meanwhile.
void BM_OpenWindow(benchmark::State& state)
{
    ensureLargeArchive();
    fillLog();
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto view = openView();
        QPixmap frame = view->grab();
        benchmark::DoNotOptimize(frame);
        const double ms = t.nsecsElapsed() / 1e6;
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
        state.PauseTiming();
        view.reset();
        settle(400); // the statistics read of this opening ends
        state.ResumeTiming();
    }
    state.counters["open_max_ms"] = worst;
    if (worst > 100)
        state.SkipWithError("opening took longer than 100 ms");
}
BENCHMARK(BM_OpenWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A database action started from the window, the main loop probed from the click until it ends.
template <class Start, class Done>
void runAction(benchmark::State& state, const char* name, Start start, Done done)
{
    ensureLargeArchive();
    fillLog();
    auto view = openView();
    settle(600);
    double worstGap = 0;
    double worstRun = 0;
    std::vector<double> gaps;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        bcbench::MainLoopProbe probe(qEnvironmentVariableIsSet("BC_BENCH_GAPS") ? 20 : 0);
        // The click's own step on the main thread counts: the action starts with the probe ticking.
        const bool finished = probe.runAction([&] { start(*view); }, [&] { return done(*view); }, 120000);
        worstRun = std::max(worstRun, t.nsecsElapsed() / 1e6);
        worstGap = std::max(worstGap, probe.longestGapMs());
        gaps.push_back(probe.longestGapMs());
        if (!finished) {
            state.SkipWithError("the action did not finish");
            break;
        }
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    printSpread(name, gaps);
    state.counters["loop_gap_max_ms"] = worstGap;
    state.counters["run_max_ms"] = worstRun;
    state.counters["archive_rows"] = kArchiveRows;
    if (worstGap > 50)
        state.SkipWithError("the main loop was held longer than 50 ms");
}

void BM_StatisticsRefresh(benchmark::State& state)
{
    int before = 0;
    int published = 0;
    QObject counting; // the connection ends with this benchmark
    QObject::connect(&DiagnosticsStore::shared(), &DiagnosticsStore::cofraStatsChanged, &counting, [&] { ++published; });
    runAction(
        state, "statistics refresh, longest loop gap",
        [&](DiagnosticsView& v) {
            before = published;
            v.databaseSection()->refreshStats();
        },
        [&](DiagnosticsView&) { return published > before; });
}
BENCHMARK(BM_StatisticsRefresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_IntegrityCheck(benchmark::State& state)
{
    runAction(
        state, "integrity check, longest loop gap", [](DiagnosticsView& v) { v.databaseSection()->verifyIntegrity(); },
        [](DiagnosticsView& v) { return !v.databaseSection()->isCheckingIntegrity(); });
}
BENCHMARK(BM_IntegrityCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Backup(benchmark::State& state)
{
    auto panel = std::make_unique<FakeSavePanel>();
    FakeSavePanel* answers = panel.get();
    SavePanel::setShared(std::move(panel));
    runAction(
        state, "backup, longest loop gap",
        [&](DiagnosticsView& v) {
            answers->answers = { outDir().filePath(QStringLiteral("backup.db")) };
            v.databaseSection()->createBackup();
        },
        [](DiagnosticsView& v) { return !v.databaseSection()->isCreatingBackup(); });
    if (!DiagnosticsStore::shared().entries().first().message.startsWith(QStringLiteral("Database backed up to ")))
        state.SkipWithError("the backup failed");
}
BENCHMARK(BM_Backup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    bcbench::useOffscreenAndTemporaryHome();
    return bcbench::runBenchmarks<QApplication>(argc, argv);
}
