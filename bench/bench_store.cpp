// The archive's hot paths on a large archive: the page fetch of the archive window and the live
// insert with its duplicate test. Prints the fetch's query plan and, beside the fetch, the time
// the sqlite3 shell takes for the same statement on the same file. Also the deletion of a
// selection of rows stored without their source id (as after a system database was made anew),
// against the same deletion of rows stored with it.
//
// After the benchmarks, the page fetch and a fetch of 100,000 rows (the archive window with many
// older rows loaded) are set against the shell once more, side by side and alternating on one
// processor, and the large fetch also against the same rows read the plain way in this process;
// the program exits non-zero when one takes more than its target allows (below). TZ is unset, as
// on the usual desktop, where every local-time conversion asks the C library to look at
// /etc/localtime again.

#include "ArchiveSeeder.h"
#include "BenchMain.h"
#include "SqliteShell.h"
#include "platform/Allocator.h"
#include "platform/Clock.h"
#include "platform/Time2001.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "store/Sqlite.h"
#include "support/ArchiveViewsFixture.h"

#include <QCoreApplication>
#include <QDateTime>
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
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <variant>

namespace {

constexpr int kRows = 200000;
constexpr int kPinned = 20;
constexpr int kLimit = 500;
// The page fetch may take at most this many times the shell's time for the same statement.
constexpr double kFetchTarget = 2.0;
// A fetch of many rows, as the archive window reads after loading older rows many times. It makes
// 100,000 records (some 34 MB of records and texts, made and freed in each call) where the shell
// writes every value into one small buffer, so its ratio to the shell moves with the machine's
// memory and caches: 0.74-0.85 on one quiet machine, 1.44-1.58 on another. Against the shell it
// may take at most twice as long; a fetch that has become twice as slow is stopped by the
// comparison with the same rows read the plain way (plainFetch()), where both sides make and free
// the same records and the ratio stays put (1.24-1.30 where the shell's was 1.44-1.58).
constexpr int kLargeLimit = 100000;
constexpr double kLargeFetchTarget = 2.0;
constexpr double kLargeFetchPlainTarget = 1.5;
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
        bcbench::removeWhenTheRunEnds(a->dir.path());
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

// --- deleting a selection after a source was made anew -----------------------------------------

// A system database made anew starts its note ids again: every record read from it after that
// has the note id of an archived row with another date, and is stored without its id (with a
// row in source_records pointing to it). The window's "Delete selected" of the newest rows then
// deletes rows of that kind only; it must cost about what deleting rows stored with their ids
// costs, since the store's lock is held throughout.
constexpr int kSourceRecords = 20000; // records read before the source was made anew, and after
constexpr int kSelected = 2000;
constexpr int kDeletionRounds = 7;

// Stores the readings through the archive's store, a batch at a time as the capture hands them
// over, and closes it (the last connection empties the log into the file). Whether every record
// was added.
bool archiveReadings(const QString& path, const QList<QList<bc::CapturedNotification>>& readings)
{
    bc::UserDefaults defaults; // memory only
    bc::CofraStore store(path, defaults, bc::Clock::system());
    for (const QList<bc::CapturedNotification>& reading : readings)
        for (qsizetype at = 0; at < reading.size(); at += bc::CofraStore::kBatchRows) {
            const std::optional<QList<bool>> added = store.insertSystemBatch(reading.mid(at, bc::CofraStore::kBatchRows));
            if (!added || added->contains(false))
                return false;
        }
    store.checkpoint();
    return true;
}

long long countRows(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    long long n = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return n;
}

// The two templates, built once; each round deletes from copies of them.
struct DeletionArchives {
    QTemporaryDir dir;
    // 20,000 rows with their ids, then 20,000 newer ones with the same ids, stored without them.
    QString madeAnew = dir.filePath(QStringLiteral("made-anew.db"));
    // 40,000 rows, each with its own id: as many rows, none stored without its id.
    QString keyed = dir.filePath(QStringLiteral("keyed.db"));
    bool ok = false;

    DeletionArchives()
    {
        // A record a minute, newest first; the second reading is newer than all of the first.
        const QDateTime newest = QDateTime::currentDateTime();
        const QDateTime before = newest.addSecs(-60LL * (kSourceRecords + 1));
        ok = archiveReadings(madeAnew,
                 { bcfixture::generatedPage(kSourceRecords, before, 60), bcfixture::generatedPage(kSourceRecords, newest, 60) })
            && archiveReadings(keyed, { bcfixture::generatedPage(2 * kSourceRecords, newest, 60) });
        const char* rows = "SELECT COUNT(*) FROM notifications;";
        const char* unkeyed = "SELECT COUNT(*) FROM notifications WHERE system_note_id IS NULL;";
        std::printf("archives for deleting %d selected rows: made anew %lld rows, %lld without their source id; "
                    "keyed %lld rows, %lld without\n",
            kSelected, countRows(madeAnew, rows), countRows(madeAnew, unkeyed), countRows(keyed, rows),
            countRows(keyed, unkeyed));
        std::fflush(stdout);
    }
};

DeletionArchives& deletionArchives()
{
    static DeletionArchives a;
    return a;
}

void removeArchive(const QString& path)
{
    for (const char* suffix : { "", "-wal", "-shm" })
        QFile::remove(path + QLatin1String(suffix));
}

// One round on one kind: the template copied to `path` (no connection has the template open, so
// its bytes are copied whole and no lock is dropped), a store opened on the copy, the newest
// `kSelected` rows read as the window reads its page, and their deletion timed alone. The
// deletion's wall time in ms (what the store's lock is held for), or an error.
std::variant<double, std::string> timedDeletion(const QString& from, const QString& path, bool selectionUnkeyed)
{
    removeArchive(path);
    if (!QFile::copy(from, path))
        return std::string("the archive could not be copied");
    double ms = 0;
    {
        bc::UserDefaults defaults; // memory only
        bc::CofraStore store(path, defaults, bc::Clock::system());
        const int rowsBefore = store.count();
        QList<qint64> ids;
        qsizetype unkeyed = 0;
        for (const bc::CapturedNotification& n : store.fetch(kSelected)) {
            ids.append(n.dbId);
            unkeyed += n.noteId == 0 ? 1 : 0;
        }
        if (ids.size() != kSelected || unkeyed != (selectionUnkeyed ? kSelected : 0))
            return std::string("the selection is not the rows it should be");
        QElapsedTimer t;
        t.start();
        const bool deleted = store.deleteByIds(ids);
        ms = t.nsecsElapsed() / 1e6;
        // Like with like: both deletions remove as many rows and remember as many records.
        if (!deleted || store.count() != rowsBefore - kSelected || store.deletedSourceRecords().size() != kSelected)
            return std::string("the deletion did not delete and remember the selected rows");
    }
    removeArchive(path);
    return ms;
}

// The rounds alternate between the two kinds (which one goes first alternates too), each on a
// fresh copy of its template; best against best, so a slow stretch of the machine does not fall
// on one side only. The benchmark's own time is a whole round, copies and openings included;
// its figures are the counters.
void BM_DeleteSelectionAfterSourceMadeAnew(benchmark::State& state)
{
    DeletionArchives& a = deletionArchives();
    if (!a.ok) {
        state.SkipWithError("the archives could not be built");
        return;
    }
    double bestMadeAnew = -1;
    double bestKeyed = -1;
    int round = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool madeAnew = (turn + round) % 2 == 0;
            const auto ms = timedDeletion(madeAnew ? a.madeAnew : a.keyed,
                a.dir.filePath(QStringLiteral("round-%1-%2.db").arg(round).arg(QLatin1String(madeAnew ? "made-anew" : "keyed"))), madeAnew);
            if (const auto* error = std::get_if<std::string>(&ms)) {
                state.SkipWithError(error->c_str());
                return;
            }
            double& best = madeAnew ? bestMadeAnew : bestKeyed;
            best = best < 0 ? std::get<double>(ms) : std::min(best, std::get<double>(ms));
        }
        ++round;
    }
    state.counters["made_anew_ms"] = bestMadeAnew;
    state.counters["keyed_ms"] = bestKeyed;
    state.counters["made_anew_per_keyed"] = bestKeyed > 0 ? bestMadeAnew / bestKeyed : 1e9;
}
BENCHMARK(BM_DeleteSelectionAfterSourceMadeAnew)->Iterations(kDeletionRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
// Rows stored without their source id cost what rows stored with it cost: at most twice.
[[maybe_unused]] const bool kMadeAnewTarget
    = bcbench::atMost("BM_DeleteSelectionAfterSourceMadeAnew", "made_anew_per_keyed", 2);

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
// the waits for a core, which on a shared machine fall on either side at random. Both sides run
// on one processor (SameProcessor). The allocator is set up as the program sets it up (main()).
// Returns whether the target is met.
bool compareFetchWithShell(int limit, int statements, int rounds, double target)
{
    Archive& a = archive();
    const bcbench::SameProcessor here;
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
        const double cpu0 = bcbench::threadCpuMs();
        qsizetype rows = 0;
        for (int i = 0; i < statements; ++i)
            rows += a.store->fetch(limit).size();
        oursCpu.append((bcbench::threadCpuMs() - cpu0) / statements);
        oursWall.append(t.nsecsElapsed() / 1e6 / statements);
        if (rows != qsizetype(statements) * limit) {
            std::printf("fetch(%d) returned %lld rows in %d calls\n", limit, static_cast<long long>(rows), statements);
            return false;
        }
    }
    const double cpuRatio = median(shellCpu) > 0 ? median(oursCpu) / median(shellCpu) : 0;
    const double wallRatio = median(shellWall) > 0 ? median(oursWall) / median(shellWall) : 0;
    const bool met = median(shellCpu) > 0 && cpuRatio <= target;
    std::printf("\nfetch(%d) on %d rows, TZ %s, processor %d for both, per statement, median of %d rounds of %d:\n"
                "                                                     CPU (user+sys)      wall\n"
                "  CofraStore::fetch                                   %10.3f ms %10.3f ms\n"
                "  sqlite3 shell, same statement and file, to /dev/null%10.3f ms %10.3f ms\n"
                "  ratio                                               %10.2f    %10.2f\n"
                "  target: CPU ratio at most %.1f: %s\n",
        limit, kRows, qEnvironmentVariableIsSet("TZ") ? "set" : "unset", here.processor(), rounds, statements,
        median(oursCpu), median(oursWall), median(shellCpu), median(shellWall), cpuRatio, wallRatio, target,
        met ? "met" : "MISSED");
    std::fflush(stdout);
    return met;
}

// The rows of fetch(limit) read the plain way, on a connection of the benchmark's own, opened as
// the store opens its own: the same statement, every text copied into a string of its own, the
// list grown row by row, the connection's mutex taken by every call. fetch() does more than this
// and costs more, 1.04 to 1.3 times as much: texts that repeat from row to row (bundle ids, app
// names) are looked up and shared between rows, so that 100,000 rows keep one copy of each
// instead of 100,000; the rows are counted first (a statement of its own), so that the room for
// them is made at once instead of the list being copied as it grows; each row gets the identity
// its row id gives it; and the store's mutex is held for the whole read, so that a fetch is one
// consistent step that no write of another thread falls into. That work buys memory and
// consistency, not speed. The comparison is there to catch a fetch that has become much slower
// than the plain reading of the same rows.
QList<bc::CapturedNotification> plainFetch(sqlite3* db, int limit)
{
    QList<bc::CapturedNotification> out;
    bc::sql::Statement st(db, bc::CofraStore::fetchStatement());
    st.bindInt(1, limit);
    while (st.step() == SQLITE_ROW) {
        bc::CapturedNotification n { QUuid() };
        n.dbId = st.int64(0);
        n.noteId = st.int64(1);
        n.appBundleId = st.text(2);
        n.appName = st.text(3);
        n.title = st.text(4);
        n.body = st.text(5);
        n.timestamp = bc::time2001::toUtcDateTime(st.real(6));
        n.pinned = st.int64(7) != 0;
        out.append(std::move(n));
    }
    return out;
}

// fetch(limit) against plainFetch(): the same rows, read in the same process on one
// processor, rounds alternating which goes first, the best round against the best round, in CPU
// time. Unlike the shell's, this ratio does not move with the machine: both sides make and free
// the same records. Returns whether the target is met.
bool compareFetchWithPlainReading(int limit, int statements, int rounds, double target)
{
    Archive& a = archive();
    const bcbench::SameProcessor here;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(a.path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX,
            nullptr)
        != SQLITE_OK) {
        std::printf("fetch(%d) against the plain reading: the archive did not open\n", limit);
        sqlite3_close_v2(db);
        return false;
    }
    // Per call, in CPU milliseconds; false when a call returned other than `limit` rows.
    const auto measure = [&](const std::function<QList<bc::CapturedNotification>()>& read, double& ms) {
        const double cpu0 = bcbench::threadCpuMs();
        qsizetype rows = 0;
        for (int i = 0; i < statements; ++i)
            rows += read().size();
        ms = (bcbench::threadCpuMs() - cpu0) / statements;
        return rows == qsizetype(statements) * limit;
    };
    const auto ours = [&] { return a.store->fetch(limit); };
    const auto plain = [&] { return plainFetch(db, limit); };
    double bestOurs = 1e300;
    double bestPlain = 1e300;
    bool complete = true;
    ours();
    plain();
    for (int round = 0; round < rounds && complete; ++round) {
        double oursMs = 0;
        double plainMs = 0;
        if (round % 2 == 0)
            complete = measure(ours, oursMs) && measure(plain, plainMs);
        else
            complete = measure(plain, plainMs) && measure(ours, oursMs);
        bestOurs = std::min(bestOurs, oursMs);
        bestPlain = std::min(bestPlain, plainMs);
    }
    sqlite3_close_v2(db);
    if (!complete) {
        std::printf("fetch(%d) against the plain reading: a read returned too few rows\n", limit);
        return false;
    }
    const double ratio = bestOurs / bestPlain;
    const bool met = ratio <= target;
    std::printf("\nfetch(%d) on %d rows, processor %d for both, per call, best of %d rounds of %d, CPU (user+sys):\n"
                "  CofraStore::fetch                                   %10.3f ms\n"
                "  the same rows read the plain way                    %10.3f ms\n"
                "  ratio                                               %10.2f\n"
                "  target: at most %.2f: %s\n",
        limit, kRows, here.processor(), rounds, statements, bestOurs, bestPlain, ratio, target, met ? "met" : "MISSED");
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
        met = compareFetchWithPlainReading(kLargeLimit, 3, 9, kLargeFetchPlainTarget) && met;
    }
    benchmark::Shutdown();
    bcbench::removeFoldersOfTheRun();
    for (const std::string& m : reporter.missed())
        std::fprintf(stderr, "target missed: %s\n", m.c_str());
    return met && reporter.missed().empty() ? 0 : 1;
}
