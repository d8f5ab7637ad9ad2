// The archive window on an archive of a million rows: deleting all rows of an app or of a day
// from the window, and the count a section header's menu states. The window stays answerable:
// the main loop's longest gap (bench/MainLoopProbe.h) while a deletion runs must stay at most
// 50 ms, and so must the count. Real parts: the archive file, the store, the worker thread and
// the window with its list.

#include "ArchiveWindowEnv.h"
#include "BenchMain.h"
#include "MainLoopProbe.h"

#include "archive/ArchiveActions.h"
#include "archive/ArchiveListAdapter.h"
#include "archive/ArchiveWindowState.h"
#include "platform/Time2001.h"
#include "support/fakes/FakeWorkspace.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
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
            sqlite3_bind_int(ins, 1, i + 1);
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
    // deletions are done; the longest gap in ms.
    double probe(const std::function<void()>& start)
    {
        bcbench::MainLoopProbe probe(kGapLimitMs);
        bool started = false;
        QTimer::singleShot(0, view.get(), [&] {
            start();
            started = true;
        });
        probe.runUntil([&] { return started && !view->actions().isBusy(); });
        return probe.longestGapMs();
    }
};

Window& window()
{
    static Window* w = new Window;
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

// The archive's count, read on the main thread when the window appears and when the number of
// loaded rows changes (not after the window's own deletions: their worker reads it).
void BM_TotalCount(benchmark::State& state)
{
    Window& w = window();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.store->count());
}
BENCHMARK(BM_TotalCount)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    bcbench::useOffscreenAndTemporaryHome();
    return bcbench::runBenchmarks<QApplication>(argc, argv, [] {
        Workspace::setShared(std::make_unique<FakeWorkspace>());
        window();
    });
}
