// The archive's hot paths on a large archive: the page fetch of the archive window and the live
// insert with its duplicate test. Prints the fetch's query plan and, beside the fetch, the time
// the sqlite3 shell takes for the same statement on the same file.

#include "ArchiveSeeder.h"
#include "BenchMain.h"
#include "SqliteShell.h"
#include "platform/Clock.h"
#include "platform/Time2001.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kRows = 200000;
constexpr int kPinned = 20;
constexpr int kLimit = 500;

struct Archive {
    QTemporaryDir dir;
    QString path;
    bc::UserDefaults defaults; // memory only
    std::unique_ptr<bc::CofraStore> store;
    double newest = 0;
    QString plan;
    bcbench::ShellTime shell;
    bcbench::ShellTime shellSorted;
};

QString queryPlan(sqlite3* db, const QString& sql)
{
    QString out;
    sqlite3_stmt* st = nullptr;
    const QByteArray text = ("EXPLAIN QUERY PLAN " + sql).toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr) != SQLITE_OK)
        return QStringLiteral("(no plan: %1)").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    while (sqlite3_step(st) == SQLITE_ROW)
        out += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + u'\n';
    sqlite3_finalize(st);
    return out.trimmed();
}

// The fetch statement with its limit written in, as one types it into the shell.
QString fetchSql() { return QString::fromUtf8(bc::CofraStore::fetchStatement()).replace(u'?', QString::number(kLimit)); }

Archive& archive()
{
    static Archive* a = [] {
        auto* a = new Archive;
        a->path = a->dir.filePath(QStringLiteral("Brindlecast/cofra.db"));
        a->store = std::make_unique<bc::CofraStore>(a->path, a->defaults, bc::Clock::system());

        a->newest = bcbench::seedLargeArchive(a->path, kRows, kPinned);

        // Open again, as the next launch would.
        a->store.reset();
        a->store = std::make_unique<bc::CofraStore>(a->path, a->defaults, bc::Clock::system());
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(a->path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        a->plan = queryPlan(db, fetchSql());
        const QString dupPlan = queryPlan(db, QString::fromUtf8(bc::CofraStore::duplicateStatement()));
        sqlite3_close_v2(db);
        a->store->checkpoint();
        a->shell = bcbench::shellTime(a->path, fetchSql());
        // For scale: the same statement made to sort the whole table ("+pinned" hides the index).
        a->shellSorted = bcbench::shellTime(a->path, QString(fetchSql()).replace(QStringLiteral("BY pinned"), QStringLiteral("BY +pinned")));
        const bc::CofraStats stats = a->store->stats();
        std::printf("archive: %lld rows, %lld pinned, %lld bytes\nfetch plan:\n  %s\nduplicate test plan:\n  %s\n",
            static_cast<long long>(stats.totalCount), static_cast<long long>(stats.pinnedCount),
            static_cast<long long>(stats.fileSizeBytes), qPrintable(QString(a->plan).replace(u'\n', QStringLiteral("\n  "))),
            qPrintable(QString(dupPlan).replace(u'\n', QStringLiteral("\n  "))));
        std::printf("sqlite3 shell, same fetch statement (LIMIT %d), best of 7: real %.0f ms (1 ms resolution), "
                    "user+sys %.3f ms\n", kLimit, a->shell.realMs, a->shell.cpuMs);
        std::printf("sqlite3 shell, same statement sorting the whole table: real %.0f ms, user+sys %.3f ms\n",
            a->shellSorted.realMs, a->shellSorted.cpuMs);
        std::fflush(stdout);
        return a;
    }();
    return *a;
}

void BM_Fetch500(benchmark::State& state)
{
    Archive& a = archive();
    if (a.plan.contains(QStringLiteral("TEMP B-TREE"))) {
        state.SkipWithError("the fetch sorts the whole table");
        return;
    }
    for (auto _ : state) {
        auto rows = a.store->fetch(kLimit);
        if (rows.size() != kLimit || !rows.first().pinned || rows[kPinned].pinned) {
            state.SkipWithError("unexpected rows");
            break;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.counters["shell_real_ms"] = a.shell.realMs;
    state.counters["shell_cpu_ms"] = a.shell.cpuMs;
}
BENCHMARK(BM_Fetch500)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_LiveInsert(benchmark::State& state)
{
    Archive& a = archive();
    static int serial = 0;
    const bool duplicate = state.range(0) != 0;
    bc::CapturedNotification n;
    n.appBundleId = QStringLiteral("com.example.app7");
    n.appName = QStringLiteral("App 7");
    n.body = QStringLiteral("A live notification body");
    // Captures arrive 20 s apart after the newest archived row (a busy but real rate), so the
    // duplicate window holds what it would hold in use rather than every benchmark iteration.
    const auto at = [&](int k) { return bc::time2001::toDateTime(a.newest + 20.0 * k); };
    const int first = ++serial;
    if (duplicate) {
        n.title = QStringLiteral("Live %1").arg(first);
        n.timestamp = at(first);
        a.store->insert(n);
    }
    for (auto _ : state) {
        // New text each time, or the text stored just before, 10 s later (the duplicate path).
        if (duplicate) {
            n.title = QStringLiteral("Live %1").arg(first);
            n.timestamp = at(first).addSecs(10);
        } else {
            n.title = QStringLiteral("Live %1").arg(++serial);
            n.timestamp = at(serial);
        }
        const bool stored = a.store->insert(n);
        if (duplicate && stored) {
            state.SkipWithError("the duplicate was stored");
            break;
        }
        benchmark::DoNotOptimize(stored);
    }
}
BENCHMARK(BM_LiveInsert)->Arg(0)->Arg(1)->ArgName("duplicate")->Unit(benchmark::kMicrosecond)->MinTime(0.5);

} // namespace

int main(int argc, char** argv)
{
    return bcbench::runBenchmarks<QCoreApplication>(argc, argv, [] { archive(); });
}
