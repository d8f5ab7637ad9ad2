// The archive window with a large loaded page: how long it takes to open (build, lay out and
// paint the first screen) and to scroll, and that scrolling builds no widget per row; a row with
// a body of megabytes against an ordinary one.
//
// The work measured here runs on the main thread alone, so its tight targets are on the main
// thread's CPU time (kCpuMs), which waits for a core on a busy machine do not lengthen. A step the
// user drives shares its frame with the rest of the window's work (the toolbar, the hover, the
// compositor). CPU time cannot see a wait (a sleep, a lock, a thread waited for), so each step
// also has a target on its wall-clock time (kRealMs), with room for a busy machine: the time the
// user waits.

#include "ArchiveWindowEnv.h"
#include "BenchMain.h"
#include "support/ArchiveViewsFixture.h"

#include "archive/ArchiveListView.h"
#include "archive/ContentView.h"
#include "capture/NotificationListener.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "store/PreferencesStore.h"
#include "support/fakes/FakeWorkspace.h"
#include "ui/CachedDrawing.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleOptionViewItem>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>

using namespace bc;

namespace {

struct Env : bcbench::ArchiveWindowEnv {
    explicit Env(int rows)
    {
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
// Opening a window is a wait the user sees, and one that must stay short: the window with 10,000
// loaded rows, its grouping and filtering of the page included, within 150 ms (as the help
// window). About half of it is turning each row's local time into an instant: with TZ unset the
// C library looks at /etc/localtime again for every row.
// From the click to the first screen, waits included: within 200 ms.
[[maybe_unused]] const bool kOpenTargets = bcbench::atMost("BM_OpenArchiveWindow", bcbench::kCpuMs, 150)
    && bcbench::atMost("BM_OpenArchiveWindow", bcbench::kRealMs, 200);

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
// A scroll by one screen: the rows painted within a third of a 16 ms frame, and within the frame
// waits included, and not one widget built for a row.
[[maybe_unused]] const bool kScrollTargets = bcbench::atMost("BM_ScrollArchiveList", bcbench::kCpuMs, 5)
    && bcbench::atMost("BM_ScrollArchiveList", bcbench::kRealMs, 16)
    && bcbench::atMost("BM_ScrollArchiveList", "widgetsAdded", 0);

// One row as the list paints it, its body one paragraph of about 5 MB (Arg 2), of about 1 kB
// (Arg 1: an ordinary long notification, more than the three lines a row shows) or of 300
// characters (Arg 0). Only what the row shows may be laid out, so 5 MB costs what 1 kB costs.
// Also the search keystroke that lays the list out again with that row in it.
CapturedNotification rowWithBody(int size)
{
    CapturedNotification n = bcfixture::generatedPage(1, QDateTime::currentDateTime()).first();
    n.title = QStringLiteral("Server log");
    const qsizetype chars = size == 2 ? 5'000'000 : (size == 1 ? 1000 : 300);
    QString body;
    body.reserve(chars + 100);
    while (body.size() < chars)
        body += QStringLiteral("The parcel arrives tomorrow between ten and two; please make sure someone is home. ");
    body.truncate(chars);
    n.body = body;
    return n;
}

// The window over that row first and `others` ordinary ones.
std::unique_ptr<ContentView> openWithRow(Env& env, int others, int bodySize)
{
    QList<CapturedNotification> page = bcfixture::generatedPage(others, QDateTime::currentDateTime());
    page.prepend(rowWithBody(bodySize));
    env.listener.setNotifications(page);
    return env.openWindow();
}

double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void BM_PaintRow(benchmark::State& state)
{
    Env env(0);
    const auto view = openWithRow(env, 50, int(state.range(0)));
    const qreal ratio = qreal(state.range(1));
    ArchiveListView* list = view->listView();
    const QModelIndex index = list->model()->index(0, 0);
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualRect(index);
    QImage frame(option.rect.size() * 2 * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    const double cpu0 = threadCpuMs();
    for (auto _ : state) {
        QPainter p(&frame);
        list->itemDelegate()->paint(&p, option, index);
        p.end();
        benchmark::DoNotOptimize(frame);
    }
    const double rowCpuMs = (threadCpuMs() - cpu0) / std::max<double>(1, double(state.iterations()));
    // How many rows of this height the window's list shows at once, and what painting them costs.
    const double rowsOnScreen = std::ceil(double(list->viewport()->height()) / std::max(1, option.rect.height()));
    state.counters["bodyChars"] = double(env.listener.notifications().first().body.size());
    state.counters["rows_on_screen"] = rowsOnScreen;
    state.counters["screen_cpu_ms"] = rowCpuMs * rowsOnScreen;
}
// ratio: the screen's device pixel ratio (2 on a high-density screen).
BENCHMARK(BM_PaintRow)->ArgsProduct({ { 0, 1, 2 }, { 1, 2 } })->ArgNames({ "body", "ratio" })
    ->Unit(benchmark::kMicrosecond);
// A screen full of such rows painted within half a frame, whatever the length of their bodies:
// only what a row shows is laid out.
[[maybe_unused]] const bool kPaintTarget = bcbench::atMost("BM_PaintRow", "screen_cpu_ms", 8);

// A row's card (a rounded outline, its fill and a hairline at its edge) as the list paints it
// from its cached copy, against the same card drawn directly, on the same image at the screen's
// device pixel ratio: what the cache exists to save. Drawing a card rasterises its antialiased
// outlines and hands the fill to the raster engine's worker threads, which the painting thread
// waits for; the cached card is one copy of its pixels.
//
// Each round paints a screen of cards (as many as the list shows) each way, one way after the
// other, in an order that turns from round to round; a way's figure is its best round, so a slow
// stretch of the machine falls on neither side. Times are the painting thread's wall clock: what
// a frame waits, the waits for the worker threads included. The benchmark's own time is a whole
// round.
//
// The drawing costs about the same at either ratio (its outlines, not its pixels, make most of
// it), while the copy moves four times the pixels at ratio 2: there the cache saves a little
// more than half of the drawing on a quiet machine (about nine tenths at ratio 1), more on a busy
// one, where the drawing also waits for cores for its worker threads. A plain copy of a pixmap of
// the card's size is printed beside them for information only: set against the cached card, it
// measures the machine's memory rather than the cache. That the painter gets the cached pixmap
// itself, never a copy of it per draw, at either ratio is CachedDrawingTest's to check.
void BM_CachedCard(benchmark::State& state)
{
    const qreal ratio = qreal(state.range(0));
    const QRectF card(12, 6, 820, 92);
    QImage frame(QSize(860, 110) * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::white);
    const auto draw = [](QPainter& p, const QRectF& r) {
        QPainterPath fill;
        fill.addRoundedRect(r, 8, 8);
        p.fillPath(fill, QColor(246, 246, 248, 128));
        QPainterPath edge;
        edge.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.setPen(QPen(QColor(0, 0, 0, 15), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(edge);
    };
    QImage ready((card.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    ready.fill(Qt::transparent);
    {
        QPainter p(&ready);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        draw(p, QRectF(QPointF(0, 0), card.size()));
    }
    QPixmap copy = QPixmap::fromImage(ready);
    copy.setDevicePixelRatio(ratio);
    constexpr int kCardsOnScreen = 8;
    enum Way { direct, cached, plainCopy, kWays };
    double best[kWays] = { -1, -1, -1 }; // ms per card, of the best round
    int round = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < kWays; ++turn) {
            const Way way = Way((round + turn) % kWays);
            double ms = 0;
            for (int i = 0; i < kCardsOnScreen; ++i) {
                QPainter p(&frame);
                p.setRenderHint(QPainter::Antialiasing);
                QElapsedTimer t;
                t.start();
                if (way == cached)
                    ui::drawCached(p, card, QStringLiteral("bench card"), draw);
                else if (way == direct)
                    draw(p, card);
                else
                    p.drawPixmap(card.topLeft(), copy);
                ms += t.nsecsElapsed() / 1e6;
            }
            ms /= kCardsOnScreen;
            best[way] = best[way] < 0 ? ms : std::min(best[way], ms);
        }
        ++round;
        benchmark::DoNotOptimize(frame);
    }
    state.counters["direct_us"] = best[direct] * 1e3;
    state.counters["cached_us"] = best[cached] * 1e3;
    state.counters["copy_us"] = best[plainCopy] * 1e3;
    state.counters["cached_per_direct"] = best[direct] > 0 ? best[cached] / best[direct] : 1e9;
    state.counters["cached_per_copy"] = best[plainCopy] > 0 ? best[cached] / best[plainCopy] : 1e9;
}
BENCHMARK(BM_CachedCard)->Arg(1)->Arg(2)->ArgName("ratio")->Unit(benchmark::kMicrosecond);
// At either ratio the cached card costs at most 0.6 of drawing it directly (on a quiet machine
// about 0.1 at ratio 1 and 0.4 at ratio 2).
[[maybe_unused]] const bool kCachedCardTarget = bcbench::atMost("BM_CachedCard", "cached_per_direct", 0.6);

void BM_SearchKeystrokeWithLongRow(benchmark::State& state)
{
    Env env(0);
    const auto view = openWithRow(env, 499, int(state.range(0)));
    const QStringList typed = { "s", "se", "ser", "serv", "server", "" };
    int i = 0;
    for (auto _ : state) {
        view->model().setSearchText(typed.at(i++ % typed.size()));
        QPixmap frame = view->listView()->viewport()->grab();
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_SearchKeystrokeWithLongRow)->Arg(1)->Arg(2)->ArgName("body")->Unit(benchmark::kMillisecond);
// A keystroke in the search field: the list filtered, laid out again and painted within a third
// of a 16 ms frame (as the diagnostics window's filter), and within the frame waits included.
[[maybe_unused]] const bool kKeystrokeTargets = bcbench::atMost("BM_SearchKeystrokeWithLongRow", bcbench::kCpuMs, 5)
    && bcbench::atMost("BM_SearchKeystrokeWithLongRow", bcbench::kRealMs, 16);

} // namespace

int main(int argc, char** argv)
{
    bcbench::useOffscreenAndTemporaryHome();
    return bcbench::runBenchmarks<QApplication>(argc, argv,
        [] { Workspace::setShared(std::make_unique<FakeWorkspace>()); });
}
