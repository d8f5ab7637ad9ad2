// The help window: opening it (build, lay out and paint the first page; target at most 150 ms)
// and switching to each section (build the new page, lay it out and paint; target at most 50 ms,
// the long limitations page included). Each benchmark reports its worst iteration as worst_ms.

#include "BenchMain.h"

#include "help/HelpView.h"
#include "help/HelpWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <benchmark/benchmark.h>

using namespace bc;

namespace {

HelpView* newestHelpWindow(const QList<QWidget*>& before)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<HelpView*>(w); v && !before.contains(w))
            return v;
    return nullptr;
}

void BM_OpenHelpWindow(benchmark::State& state)
{
    double worst = 0;
    for (auto _ : state) {
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        QElapsedTimer timer;
        timer.start();
        openHelpWindow();
        HelpView* window = newestHelpWindow(before);
        if (!window) {
            state.SkipWithError("no help window opened");
            return;
        }
        // Queued layout work, then the first frame.
        QCoreApplication::processEvents();
        QPixmap frame = window->grab();
        benchmark::DoNotOptimize(frame);
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        worst = std::max(worst, ms);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_OpenHelpWindow)->UseManualTime()->Unit(benchmark::kMillisecond);
[[maybe_unused]] const bool kOpenTarget = bcbench::atMost("BM_OpenHelpWindow", "worst_ms", 150);

void BM_SwitchSection(benchmark::State& state)
{
    const HelpSection target = allHelpSections().at(int(state.range(0)));
    // From a neighbour, so every switch builds the target page anew.
    const HelpSection from = target == HelpSection::howItWorks ? HelpSection::tips : HelpSection::howItWorks;
    HelpView view(from);
    view.resize(760, 560);
    view.show();
    QCoreApplication::processEvents();
    double worst = 0;
    for (auto _ : state) {
        view.setSelectedSection(from);
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        view.setSelectedSection(target);
        QCoreApplication::processEvents();
        QPixmap frame = view.grab();
        benchmark::DoNotOptimize(frame);
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        worst = std::max(worst, ms);
    }
    state.SetLabel(rawValue(target).toStdString());
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_SwitchSection)->DenseRange(0, 13)->UseManualTime()->Unit(benchmark::kMillisecond);
[[maybe_unused]] const bool kSwitchTarget = bcbench::atMost("BM_SwitchSection", "worst_ms", 50);

} // namespace

int main(int argc, char** argv)
{
    bcbench::useOffscreenAndTemporaryHome();
    return bcbench::runBenchmarks<QApplication>(argc, argv);
}
