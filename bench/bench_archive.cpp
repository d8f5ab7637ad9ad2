// The archive list on a loaded page of 10,000 rows: every change of the search text, the app
// filter, the sort or the grouping must take at most 16 ms, so typing stays fluid.

#include "BenchMain.h"
#include "archive/ArchiveWindowState.h"
#include "capture/NotificationListener.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;

QList<bc::CapturedNotification> makePage()
{
    static const char* apps[] = { "Mail", "Slack", "Messages", "Calendar", "Reminders", "Zoom", "Teams", "Safari",
        "Notes", "Café Finder", "Telegram", "WhatsApp", "mail", "Login Items", "Photos", "Music" };
    static const char* words[] = { "meeting", "invoice", "déjà vu", "build", "deploy", "lunch", "review", "code",
        "release", "holiday", "Zürich", "report", "reminder", "payment", "update", "weekly" };
    QRandomGenerator rng(42);
    QList<bc::CapturedNotification> rows;
    rows.reserve(kRows);
    const qint64 newest = QDateTime(QDate(2026, 3, 7), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    qint64 t = newest;
    for (int i = 0; i < kRows; ++i) {
        bc::CapturedNotification n;
        n.dbId = kRows - i;
        const char* app = apps[rng.bounded(16)];
        n.appName = QString::fromUtf8(app);
        n.appBundleId = n.appName.toLower();
        n.title = QString::fromUtf8(words[rng.bounded(16)]) + u' ' + QString::fromUtf8(words[rng.bounded(16)]);
        QString body;
        for (int w = 0; w < 12; ++w)
            body += QString::fromUtf8(words[rng.bounded(16)]) + u' ';
        n.body = body;
        t -= rng.bounded(1, 600) * 1000;
        n.timestamp = QDateTime::fromMSecsSinceEpoch(t, QTimeZone::utc());
        n.pinned = i < 20;
        rows.append(n);
    }
    return rows;
}

struct Fixture {
    bc::NotificationListener listener;
    bc::ArchiveWindowState model { listener };
    Fixture()
    {
        model.setTimeZone(QTimeZone("Europe/Berlin"));
        listener.setNotifications(makePage());
    }
};

// Typing: every keystroke filters and sorts the page again and builds the flat list.
void BM_SearchKeystroke(benchmark::State& state)
{
    Fixture f;
    const QStringList typed = { "m", "me", "mee", "meet", "meeti", "meetin", "meeting", "déjà", "zür", "" };
    int i = 0;
    for (auto _ : state) {
        f.model.setSearchText(typed[i++ % typed.size()]);
        benchmark::DoNotOptimize(f.model.filteredNotifications());
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_AppFilter(benchmark::State& state)
{
    Fixture f;
    const QStringList apps = { "Mail", "All", "Café Finder", "All" };
    int i = 0;
    for (auto _ : state) {
        f.model.setSelectedApp(apps[i++ % apps.size()]);
        benchmark::DoNotOptimize(f.model.filteredNotifications());
    }
}
BENCHMARK(BM_AppFilter)->Unit(benchmark::kMillisecond);

void BM_SortChange(benchmark::State& state)
{
    Fixture f;
    const bc::SortMode modes[] = { bc::SortMode::oldest, bc::SortMode::app, bc::SortMode::newest };
    int i = 0;
    for (auto _ : state) {
        f.model.setSortMode(modes[i++ % 3]);
        benchmark::DoNotOptimize(f.model.filteredNotifications());
    }
}
BENCHMARK(BM_SortChange)->Unit(benchmark::kMillisecond);

// Grouping is rebuilt from the current list on every change of the search text.
void BM_GroupByApp(benchmark::State& state)
{
    Fixture f;
    int i = 0;
    for (auto _ : state) {
        f.model.setSearchText(i++ % 2 ? QStringLiteral("e") : QString());
        benchmark::DoNotOptimize(f.model.groupedByApp());
    }
}
BENCHMARK(BM_GroupByApp)->Unit(benchmark::kMillisecond);

void BM_GroupByDate(benchmark::State& state)
{
    Fixture f;
    int i = 0;
    for (auto _ : state) {
        f.model.setSearchText(i++ % 2 ? QStringLiteral("e") : QString());
        benchmark::DoNotOptimize(f.model.groupedByDate());
        benchmark::DoNotOptimize(f.model.availableDates());
    }
}
BENCHMARK(BM_GroupByDate)->Unit(benchmark::kMillisecond);

// A new page arriving (a capture, a reload): search texts and day keys are prepared once.
void BM_PagePublished(benchmark::State& state)
{
    Fixture f;
    const auto page = makePage();
    for (auto _ : state) {
        f.listener.setNotifications(page);
        benchmark::DoNotOptimize(f.model.filteredNotifications());
    }
}
BENCHMARK(BM_PagePublished)->Unit(benchmark::kMillisecond);

// Every change of the list: at most 16 ms of the main thread's work.
[[maybe_unused]] const bool kTargets = [] {
    for (const char* name :
        { "BM_SearchKeystroke", "BM_AppFilter", "BM_SortChange", "BM_GroupByApp", "BM_GroupByDate", "BM_PagePublished" })
        bcbench::atMost(name, bcbench::kCpuMs, 16);
    return true;
}();

} // namespace

int main(int argc, char** argv)
{
    return bcbench::runBenchmarks<QCoreApplication>(argc, argv);
}
