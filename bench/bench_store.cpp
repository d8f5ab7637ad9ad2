// The archive's hot paths on a large archive: the page fetch of the archive window and the live
// insert with its duplicate test. Prints the fetch's query plan and, beside the fetch, the time
// the sqlite3 shell takes for the same statement on the same file.
//
// After the benchmarks, the page fetch and a fetch of 100,000 rows (the archive window with many
// older rows loaded) are set against the shell once more, side by side and alternating, and the
// program exits non-zero when the page fetch takes more than twice as long as the shell or the
// large fetch more than 1.3 times. TZ is unset, as on the usual desktop, where every local-time
// conversion asks the C library to look at /etc/localtime again.

#include "ArchiveSeeder.h"
#include "BenchMain.h"
#include "SqliteShell.h"
#include "platform/Allocator.h"
#include "platform/Clock.h"
#include "platform/Time2001.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kRows = 200000;
constexpr int kPinned = 20;
constexpr int kLimit = 500;
// The page fetch may take at most this many times the shell's time for the same statement.
constexpr double kFetchTarget = 2.0;
// A fetch of many rows, as the archive window reads after loading older rows many times.
constexpr int kLargeLimit = 100000;
constexpr double kLargeFetchTarget = 1.3;
bool g_fetchRan = false;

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
QString fetchSql(int limit = kLimit)
{
    return QString::fromUtf8(bc::CofraStore::fetchStatement()).replace(u'?', QString::number(limit));
}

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
    g_fetchRan = true;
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
    double slowestMs = 0;
    for (auto _ : state) {
        // New text each time, or the text stored just before, 10 s later (the duplicate path).
        if (duplicate) {
            n.title = QStringLiteral("Live %1").arg(first);
            n.timestamp = at(first).addSecs(10);
        } else {
            n.title = QStringLiteral("Live %1").arg(++serial);
            n.timestamp = at(serial);
        }
        QElapsedTimer t;
        t.start();
        const bool stored = a.store->insert(n);
        slowestMs = std::max(slowestMs, t.nsecsElapsed() / 1e6);
        if (duplicate && stored) {
            state.SkipWithError("the duplicate was stored");
            break;
        }
        benchmark::DoNotOptimize(stored);
    }
    state.counters["slowest_ms"] = slowestMs;
}
BENCHMARK(BM_LiveInsert)->Arg(0)->Arg(1)->ArgName("duplicate")->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();
// A live capture is stored on the main thread, and banners come in bursts (a dozen when a device
// wakes): each within 0.3 ms on average, which the duplicate test keeps only through its index;
// and none may hold the window for half a frame, as a checkpoint's disk flush would (10-20 ms).
[[maybe_unused]] const bool kLiveInsertTargets = bcbench::atMost("BM_LiveInsert", bcbench::kRealMs, 0.3)
    && bcbench::atMost("BM_LiveInsert", "slowest_ms", 8);

// One sqlite3 shell session on the archive: the script read from a pipe, every row formatted and
// written to /dev/null. Its wall time from start to end, and the CPU time (user + sys) of each
// statement as the shell's own timer gives it.
struct ShellSession {
    double wallMs = -1;
    QList<double> statementCpuMs;
};

ShellSession shellSession(const QString& exe, const QString& path, const QByteArray& script)
{
    ShellSession out;
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(exe, { QStringLiteral("-readonly"), path });
    if (!p.waitForStarted(5000))
        return out;
    p.write(".timer on\n" + script);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return out;
    out.wallMs = t.nsecsElapsed() / 1e6;
    static const QRegularExpression re(QStringLiteral("Run Time: real [0-9.]+ user ([0-9.]+) sys ([0-9.]+)"));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out.statementCpuMs.append((m.captured(1).toDouble() + m.captured(2).toDouble()) * 1000.0);
    }
    return out;
}

double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? -1 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// fetch(limit) against the shell's same statement on the same file, like with like: both on an
// open connection with the file in the cache, both turning every value of every row into a value
// of their own (the shell: text written to /dev/null), each statement prepared anew. Rounds
// alternate between the two; each round gives, per statement over `statements` of them, our CPU
// time for one fetch() and the shell's own timer (user + sys) for one statement, and wall times,
// the shell's as statements more in a session (start-up, opening and the first, cold statement
// cancel out). Median against median. The target is judged on CPU time: wall time also counts
// the waits for a core, which on a shared machine fall on either side at random. The allocator
// is set up as the program sets it up (main()). Returns whether the target is met.
bool compareFetchWithShell(int limit, int statements, int rounds, double target)
{
    Archive& a = archive();
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (exe.isEmpty()) {
        std::printf("fetch(%d) against the sqlite3 shell: the shell is missing, the target cannot be checked\n", limit);
        return false;
    }
    const QByteArray head = ".output /dev/null\n";
    const QByteArray one = fetchSql(limit).toUtf8() + '\n';
    QList<double> shellWall, shellCpu, oursWall, oursCpu;
    // The first read of a process brings its memory in; the shell's first statement of a session
    // is left out too.
    a.store->fetch(limit);
    for (int round = 0; round < rounds; ++round) {
        const ShellSession s1 = shellSession(exe, a.path, head + one);
        const ShellSession sn = shellSession(exe, a.path, head + one.repeated(statements + 1));
        if (s1.wallMs < 0 || sn.wallMs < 0 || sn.statementCpuMs.size() != statements + 1) {
            std::printf("fetch(%d) against the sqlite3 shell: the shell failed\n", limit);
            return false;
        }
        shellWall.append((sn.wallMs - s1.wallMs) / statements);
        double cpu = 0;
        for (qsizetype i = 1; i < sn.statementCpuMs.size(); ++i)
            cpu += sn.statementCpuMs[i];
        shellCpu.append(cpu / statements);

        QElapsedTimer t;
        t.start();
        const double cpu0 = threadCpuMs();
        qsizetype rows = 0;
        for (int i = 0; i < statements; ++i)
            rows += a.store->fetch(limit).size();
        oursCpu.append((threadCpuMs() - cpu0) / statements);
        oursWall.append(t.nsecsElapsed() / 1e6 / statements);
        if (rows != qsizetype(statements) * limit) {
            std::printf("fetch(%d) returned %lld rows in %d calls\n", limit, static_cast<long long>(rows), statements);
            return false;
        }
    }
    const double cpuRatio = median(shellCpu) > 0 ? median(oursCpu) / median(shellCpu) : 0;
    const double wallRatio = median(shellWall) > 0 ? median(oursWall) / median(shellWall) : 0;
    const bool met = median(shellCpu) > 0 && cpuRatio <= target;
    std::printf("\nfetch(%d) on %d rows, TZ %s, per statement, median of %d rounds of %d:\n"
                "                                                     CPU (user+sys)      wall\n"
                "  CofraStore::fetch                                   %10.3f ms %10.3f ms\n"
                "  sqlite3 shell, same statement and file, to /dev/null%10.3f ms %10.3f ms\n"
                "  ratio                                               %10.2f    %10.2f\n"
                "  target: CPU ratio at most %.1f: %s\n",
        limit, kRows, qEnvironmentVariableIsSet("TZ") ? "set" : "unset", rounds, statements, median(oursCpu),
        median(oursWall), median(shellCpu), median(shellWall), cpuRatio, wallRatio, target, met ? "met" : "MISSED");
    std::fflush(stdout);
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    // As on the usual desktop: no TZ, the zone comes from /etc/localtime.
    qunsetenv("TZ");
    tzset();
    // The allocator as the program sets it up (src/app/main.cpp).
    bc::Allocator::fixMmapAndTrimThresholds();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    archive();
    bcbench::TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Only when the fetch was among the benchmarks run.
    bool met = true;
    if (g_fetchRan) {
        met = compareFetchWithShell(kLimit, 200, 7, kFetchTarget);
        met = compareFetchWithShell(kLargeLimit, 3, 9, kLargeFetchTarget) && met;
    }
    benchmark::Shutdown();
    for (const std::string& m : reporter.missed())
        std::fprintf(stderr, "target missed: %s\n", m.c_str());
    return met && reporter.missed().empty() ? 0 : 1;
}
