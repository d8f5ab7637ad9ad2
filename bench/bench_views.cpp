// The archive window with a large loaded page: how long it takes to open (build, lay out and
// paint the first screen) and to scroll, and that scrolling builds no widget per row.

#include "BenchMain.h"
#include "support/ArchiveViewsFixture.h"

#include "archive/ArchiveListView.h"
#include "archive/ContentView.h"
#include "capture/NotificationListener.h"
#include "platform/Clock.h"
#include "platform/FakeWorkspace.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "store/PreferencesStore.h"

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace bc;

namespace {

struct Env {
    QTemporaryDir dir;
    FakeClock clock;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<CofraStore> store;
    std::unique_ptr<PreferencesStore> prefs;
    NotificationListener listener;

    explicit Env(int rows)
    {
        defaults = std::make_unique<UserDefaults>(dir.path() + "/defaults.json");
        store = std::make_unique<CofraStore>(dir.path() + "/cofra.db", *defaults, clock);
        prefs = std::make_unique<PreferencesStore>(*defaults);
        prefs->setPrivacyApps({ bcfixture::privateBundleId() });
        listener.setNotifications(bcfixture::generatedPage(rows, QDateTime::currentDateTime()));
    }
};

void BM_OpenArchiveWindow(benchmark::State& state)
{
    Env env(int(state.range(0)));
    for (auto _ : state) {
        ContentView view(env.listener, *env.store, *env.prefs, env.clock);
        view.resize(860, 640);
        view.show();
        // First screen: layout of the visible rows and their painting.
        QPixmap frame = view.grab();
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        view.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenArchiveWindow)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ScrollArchiveList(benchmark::State& state)
{
    Env env(10000);
    ContentView view(env.listener, *env.store, *env.prefs, env.clock);
    view.resize(860, 640);
    view.show();
    // Let the batched layout finish so the whole range can be scrolled.
    for (int i = 0; i < 2000 && view.listView()->verticalScrollBar()->maximum() < 100000; ++i)
        QCoreApplication::processEvents();
    QScrollBar* bar = view.listView()->verticalScrollBar();
    const int widgetsBefore = int(view.findChildren<QWidget*>().size());
    int value = 0;
    for (auto _ : state) {
        value = (value + view.listView()->viewport()->height()) % std::max(1, bar->maximum());
        bar->setValue(value);
        QPixmap frame = view.listView()->viewport()->grab();
        benchmark::DoNotOptimize(frame);
    }
    state.counters["widgetsAdded"] = double(view.findChildren<QWidget*>().size() - widgetsBefore);
    state.counters["scrollRange"] = bar->maximum();
}
BENCHMARK(BM_ScrollArchiveList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bcbench::useOffscreenAndTemporaryHome();
    return bcbench::runBenchmarks<QApplication>(argc, argv,
        [] { Workspace::setShared(std::make_unique<FakeWorkspace>()); });
}
