// The archive window on an archive of a million rows: deleting all rows of an app or of a day
// from the window, and the count a section header's menu states. The window stays answerable:
// the main loop's longest gap (bench/MainLoopProbe.h) while a deletion runs must stay at most
// 50 ms, and so must the count. Real parts: the archive file, the store, the worker thread and
// the window with its list.
//
// Also with a large page loaded (20,000 and 100,000 rows): pinning a row, deleting one and
// loading older rows, where the longest gap must stay at most 16 ms and 100 ms; and the
// archive's count the window reads when it appears, at most 16 ms.

#include "ArchiveWindowEnv.h"
#include "BenchMain.h"
#include "MainLoopProbe.h"
#include "ProcessMemory.h"

#include "archive/ArchiveActions.h"
#include "archive/ArchiveListAdapter.h"
#include "archive/ArchiveListView.h"
#include "archive/ArchiveWindowState.h"
#include "platform/Allocator.h"
#include "platform/Time2001.h"
#include "support/fakes/FakeWorkspace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <sqlite3.h>

using namespace bc;

namespace {

constexpr int kRows = 1'000'000;
constexpr int kApps = 20;  // 50,000 rows each
constexpr int kDays = 365; // about 2,700 rows a day
constexpr double kGapLimitMs = 50;

struct Window : bcbench::ArchiveWindowEnv {
    std::unique_ptr<ContentView> view;
    double newest = 0;

    Window()
    {
        seed();
        reopenStore();
        listener.setNotifications(store->fetch(ArchiveWindowState::kPageSize));
        view = openWindow();
        std::printf("archive: %d rows in %d apps over %d days\n", store->count(), kApps, kDays);
        std::fflush(stdout);
    }

    // One transaction through a second connection, the way a year of captures would have left it.
    void seed()
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(store->dbPath()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db,
            "INSERT INTO notifications (system_note_id, bundle_id, app_name, title, body, timestamp)"
            " VALUES (?, ?, ?, ?, ?, ?)", -1, &ins, nullptr);
        newest = clock.now2001();
        const double oldest = newest - kDays * 86400.0;
        for (int i = 0; i < kRows; ++i) {
            const int app = i % kApps;
            const QByteArray bundle = "com.example.app" + QByteArray::number(app);
            const QByteArray name = "App " + QByteArray::number(app);
            const QByteArray title = "Message " + QByteArray::number(i);
            const QByteArray body = "Body of notification " + QByteArray::number(i) + " with some ordinary text in it.";
            sqlite3_bind_int64(ins, 1, i + 1);
            sqlite3_bind_text(ins, 2, bundle.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 3, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 4, title.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 5, body.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(ins, 6, newest - (newest - oldest) * i / kRows);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }

    // Runs `start` from inside the turning main loop and probes the loop until the window's
    // changes are done and `lingerMs` more (the list measures new rows in the turns after a
    // new page); the longest gap in ms.
    double probe(const std::function<void()>& start, int lingerMs = 0)
    {
        bcbench::MainLoopProbe probe(kGapLimitMs);
        bool started = false;
        QTimer::singleShot(0, view.get(), [&] {
            start();
            started = true;
        });
        QElapsedTimer idleFor;
        probe.runUntil([&] {
            if (!started || view->actions().isBusy()) {
                idleFor.invalidate();
                return false;
            }
            if (!idleFor.isValid())
                idleFor.start();
            return idleFor.elapsed() >= lingerMs;
        });
        return probe.longestGapMs();
    }
};

Window& window()
{
    static Window* w = [] {
        auto* w = new Window;
        bcbench::removeWhenTheRunEnds(w->dir.path());
        return w;
    }();
    return *w;
}

void reportGap(benchmark::State& state, double longest)
{
    state.counters["longestGapMs"] = longest;
    state.counters["archiveRows"] = window().store->count();
    if (longest > kGapLimitMs)
        state.SkipWithError("the main loop was held longer than 50 ms");
}

// All rows of one app (50,000), from a row's menu or a section header's menu.
void BM_DeleteApp(benchmark::State& state)
{
    Window& w = window();
    static int next = 0;
    double longest = 0;
    for (auto _ : state) {
        const QString app = QStringLiteral("App %1").arg(next++ % kApps);
        longest = std::max(longest, w.probe([&] { w.view->actions().deleteAllFrom(app); }));
    }
    reportGap(state, longest);
}
BENCHMARK(BM_DeleteApp)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// All rows of one local day.
void BM_DeleteDay(benchmark::State& state)
{
    Window& w = window();
    static int day = 10;
    double longest = 0;
    for (auto _ : state) {
        const QString key = time2001::dayKey(time2001::toDateTime(w.newest - 86400.0 * day++));
        longest = std::max(longest, w.probe([&] { w.view->actions().deleteAllFromDate(key); }));
    }
    reportGap(state, longest);
}
BENCHMARK(BM_DeleteDay)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The menu of an app's section header states how many archived rows the deletion removes.
void BM_HeaderMenuCount(benchmark::State& state)
{
    Window& w = window();
    w.view->model().setGroupMode(GroupMode::app);
    QCoreApplication::processEvents();
    int header = -1;
    const auto& entries = w.view->listAdapter()->entries();
    for (int i = entries.size() - 1; i >= 0 && header < 0; --i)
        if (entries.at(i).kind == ArchiveListEntry::Kind::header)
            header = i;
    if (header < 0) {
        state.SkipWithError("no section");
        return;
    }
    double longest = 0;
    for (auto _ : state) {
        longest = std::max(longest, w.probe([&] {
            std::unique_ptr<QMenu> menu(w.view->buildHeaderContextMenu(header, w.view.get()));
            benchmark::DoNotOptimize(menu);
        }));
    }
    w.view->model().setGroupMode(GroupMode::none);
    reportGap(state, longest);
}
BENCHMARK(BM_HeaderMenuCount)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The archive's count, read when the window appears and when the number of loaded rows changes
// (after the window's own changes their worker reads it): the window must stay answerable.
void BM_TotalCount(benchmark::State& state)
{
    Window& w = window();
    double longest = 0;
    for (auto _ : state) {
        w.view->model().setCofraTotalCount(0);
        longest = std::max(longest, w.probe([&] { w.view->actions().refreshTotalCount(); }));
        if (w.view->model().cofraTotalCount() != w.store->count()) {
            state.SkipWithError("the count did not arrive");
            return;
        }
    }
    state.counters["longestGapMs"] = longest;
}
BENCHMARK(BM_TotalCount)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
[[maybe_unused]] const bool kCountTarget = bcbench::atMost("BM_TotalCount", "longestGapMs", 16);

// --- the window's own changes with a large page loaded ---------------------------------------------

enum class PageChange { pin, deleteOne, loadOlder };

// Turns the main loop until it has been free for `quietMs` in a row: the list has measured what
// it measures after a new page.
void settle(int quietMs = 300)
{
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sinceTick;
    QElapsedTimer quiet;
    QElapsedTimer total;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        if (sinceTick.restart() > 3)
            quiet.restart();
        if (quiet.elapsed() >= quietMs || total.elapsed() > 120000)
            loop.quit();
    });
    sinceTick.start();
    quiet.start();
    total.start();
    ticker.start(1);
    loop.exec();
}

// A page of `rows` rows (more than one page size), read by the window's load-older, the list
// settled and scrolled to its middle, where a reader deep in a long list would be.
void loadPage(Window& w, int rows)
{
    w.view->model().setLoadLimit(rows - ArchiveWindowState::kPageSize);
    w.view->actions().loadOlder();
    while (w.view->actions().isBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    settle();
    QScrollBar* bar = w.view->listView()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    settle();
}

// The longest gap of each change with `loaded` rows in the page (a load-older starts 500 rows
// below and ends at `loaded`): from the click until the new page is shown, the count read, and
// the list has measured the rows it shows.
void pageChange(benchmark::State& state, int loaded)
{
    Window& w = window();
    const auto change = PageChange(state.range(0));
    const int before = change == PageChange::loadOlder ? loaded - ArchiveWindowState::kPageSize : loaded;
    loadPage(w, before);
    double longest = 0;
    for (auto _ : state) {
        const auto& page = w.view->model().page();
        // A row from the middle; a pinned one (pinned the time before) is unpinned.
        const CapturedNotification row = page.first().pinned ? page.first() : page.at(page.size() / 2);
        double gap = 0;
        switch (change) {
        case PageChange::pin:
            gap = w.probe([&] { w.view->actions().togglePin(row); }, 300);
            break;
        case PageChange::deleteOne:
            gap = w.probe([&] { w.view->actions().deleteNotification(row); }, 300);
            break;
        case PageChange::loadOlder:
            gap = w.probe([&] { w.view->actions().loadOlder(); }, 300);
            break;
        }
        longest = std::max(longest, gap);
        state.PauseTiming();
        if (w.view->model().loadedCount() != (change == PageChange::loadOlder ? loaded : before)) {
            state.SkipWithError("the page does not hold the rows it should");
            return;
        }
        if (change == PageChange::loadOlder)
            loadPage(w, before);
        state.ResumeTiming();
    }
    state.counters["longestGapMs"] = longest;
}

void BM_PageChange20k(benchmark::State& state) { pageChange(state, 20'000); }
void BM_PageChange100k(benchmark::State& state) { pageChange(state, 100'000); }
// change: 0 pin (or unpin), 1 delete of one row, 2 load older.
// An even number of iterations: every pin is undone.
BENCHMARK(BM_PageChange20k)->DenseRange(0, 2)->ArgName("change")->Iterations(4)->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PageChange100k)->DenseRange(0, 2)->ArgName("change")->Iterations(4)->Unit(benchmark::kMillisecond)
    ->UseRealTime();
[[maybe_unused]] const bool kPageTargets = bcbench::atMost("BM_PageChange20k", "longestGapMs", 16)
    && bcbench::atMost("BM_PageChange100k", "longestGapMs", 100);

// --- memory the program holds with a large page loaded ---------------------------------------------

// What the process holds (resident, as the kernel counts it) beside what its allocations use
// (in the heaps and in blocks of their own), once `loaded` rows are shown, ten pins have each
// read the page again on the window's worker and the window has been left alone for a moment:
// memory the allocator keeps after the pages it let go is memory the user pays for.
void residentMemory(benchmark::State& state, int loaded)
{
    Window& w = window();
    for (auto _ : state) {
        loadPage(w, loaded);
        for (int pin = 0; pin < 10; ++pin) {
            const auto& page = w.view->model().page();
            const CapturedNotification row = page.first().pinned ? page.first() : page.at(page.size() / 2);
            w.probe([&] { w.view->actions().togglePin(row); }, 300);
        }
        // The window quiet for a moment: what was let go is handed back then.
        settle(Allocator::kQuietMs + 300);
        QThreadPool::globalInstance()->waitForDone();
    }
    if (w.view->model().loadedCount() != loaded) {
        state.SkipWithError("the page does not hold the rows it should");
        return;
    }
    const struct mallinfo2 heap = ::mallinfo2();
    const double inUseMb = double(heap.uordblks + heap.hblkhd) / (1024 * 1024);
    const double residentMb = double(bcbench::procStatusKb("VmRSS:")) / 1024;
    state.counters["resident_mb"] = residentMb;
    state.counters["in_use_mb"] = inUseMb;
    state.counters["heap_mb"] = double(heap.arena + heap.hblkhd) / (1024 * 1024);
    state.counters["arenas"] = bcbench::allocatorArenas();
    state.counters["resident_per_in_use"] = inUseMb > 0 ? residentMb / inUseMb : 1e9;
}

// 100,000 rows loaded, then 20,000: the memory a large page used is handed back when a smaller
// one follows.
void BM_ResidentMemory100k(benchmark::State& state) { residentMemory(state, 100'000); }
void BM_ResidentMemory20k(benchmark::State& state) { residentMemory(state, 20'000); }
BENCHMARK(BM_ResidentMemory100k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResidentMemory20k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// With 100,000 rows, at most twice what is in use: the rest is the program's code and libraries
// and the heaps' own slack. With 20,000 rows the code and libraries are a large share of the
// whole, so the limit is on the figure itself: at most 250 MB, less than what the 100,000 rows
// before them would hold if it were kept.
[[maybe_unused]] const bool kMemoryTargets = bcbench::atMost("BM_ResidentMemory100k", "resident_per_in_use", 2)
    && bcbench::atMost("BM_ResidentMemory20k", "resident_mb", 250);

} // namespace

int main(int argc, char** argv)
{
    bcbench::useOffscreenAndTemporaryHome();
    return bcbench::runBenchmarks<QApplication>(argc, argv, [] {
        Workspace::setShared(std::make_unique<FakeWorkspace>());
        window();
        if (qEnvironmentVariableIsSet("SHOT")) {
        loadPage(window(), 2000);
        settle();
        window().view->grab().save(qEnvironmentVariable("SHOT"));
        std::exit(0); }
    });
}
