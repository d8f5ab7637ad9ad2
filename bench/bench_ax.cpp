// A scan of the notification-centre process's element tree: 5,000 elements over five windows,
// 900 banners with their texts among them. Target: 50 ms at most per scan.

#include "BenchMain.h"
#include "capture/BannerScanner.h"
#include "support/fakes/FakeAccessibility.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace bc;

namespace {

constexpr qint32 kPid = 900;

// Five windows; each holds a container, 9 sections, 20 banners per section and per banner a
// title, a time label, a body and a button: 5 * (1 + 1 + 9 + 180 * 5) = 4,555 elements. A chain
// of plain groups eleven levels deep under each window and a wide group of images fill the rest
// up to 5,000.
int buildTree(FakeAccessibility& ax)
{
    int elements = 0;
    auto app = ax.application(kPid);
    for (int w = 0; w < 5; ++w) {
        auto window = ax.element(kPid, QStringLiteral("AXWindow"));
        ++elements;
        app->addWindow(window);
        auto container = ax.element(kPid, ax::kGroupRole);
        ++elements;
        window->addChild(container);
        for (int s = 0; s < 9; ++s) {
            auto section = ax.element(kPid, ax::kGroupRole, QString(""));
            ++elements;
            container->addChild(section);
            for (int b = 0; b < 20; ++b) {
                auto banner = ax.element(kPid, ax::kGroupRole, QStringLiteral("App %1, now").arg(b));
                banner->addChild(ax.element(kPid, ax::kStaticTextRole, {}, QStringLiteral("Title %1-%2").arg(s).arg(b)));
                banner->addChild(ax.element(kPid, ax::kStaticTextRole, {}, QStringLiteral("%1m ago").arg(b)));
                banner->addChild(ax.element(kPid, ax::kStaticTextRole, {}, QStringLiteral("Body line at 10:%1 with text").arg(10 + b)));
                banner->addChild(ax.element(kPid, QStringLiteral("AXButton"), QStringLiteral("Close")));
                section->addChild(banner);
                elements += 5;
            }
        }
        // Plain groups eleven levels deep, as the walk allows.
        auto at = window;
        for (int d = 0; d < 11 && elements < 5000; ++d) {
            auto next = ax.element(kPid, ax::kGroupRole);
            at->addChild(next);
            at = next;
            ++elements;
        }
    }
    // Wide filler under the first window until the tree holds 5,000 elements.
    auto window0 = app->windows()->first();
    auto filler = ax.element(kPid, ax::kGroupRole);
    std::static_pointer_cast<FakeElement>(window0)->addChild(filler);
    ++elements;
    while (elements < 5000) {
        filler->addChild(ax.element(kPid, QStringLiteral("AXImage")));
        ++elements;
    }
    return elements;
}

void BM_ScanNotificationCenter(benchmark::State& state)
{
    FakeAccessibility ax;
    const int elements = buildTree(ax);
    const std::atomic<bool> cancelled(false);
    const QDateTime now = QDateTime::currentDateTime();
    int banners = 0;
    for (auto _ : state) {
        banners = 0;
        BannerScanner::scanNotificationCenter(ax, kPid, cancelled, now, [&](const CapturedNotification& n) {
            benchmark::DoNotOptimize(n.title.size());
            ++banners;
        });
    }
    state.counters["elements"] = elements;
    state.counters["banners"] = banners;
}
BENCHMARK(BM_ScanNotificationCenter)->Unit(benchmark::kMillisecond);
[[maybe_unused]] const bool kTarget = bcbench::atMost("BM_ScanNotificationCenter", bcbench::kCpuMs, 50);

} // namespace

int main(int argc, char** argv)
{
    return bcbench::runBenchmarks<QCoreApplication>(argc, argv);
}
