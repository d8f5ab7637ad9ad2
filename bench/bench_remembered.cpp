// What the archive pays for remembering deletions: every deletion of a record from a system
// database is remembered for the life of the archive, so an archive that holds 1,000,000 of them
// must cost about what one without them costs. Two archives of the same 20,000
// rows, one of them also remembering 1,000,000 deletions, on real files with the real store and
// engine (its threads and its file watcher), are set against each other round by round, each
// first in every other round, best round against best round:
// - the launch: the archive opened, the retention of a year applied and the first page of 500
//   read, the best of ten launches a round;
// - the start-up catch-up of 10,000 new system records;
// - a live poll's insert of one new record, as a batch of one.
// Target for each: at most 1.3 times the archive without remembered deletions.

#include "BenchMain.h"
#include "CaptureEngine.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "support/NotificationDbBuilder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <limits>
#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr int kRows = 20000;
constexpr int kRemembered = 1000000;
constexpr int kNewRecords = 10000;
constexpr int kRounds = 8;
constexpr double kTarget = 1.3;

void exec(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
        std::fprintf(stderr, "seeding failed: %s\n", error ? error : "");
    sqlite3_free(error);
    sqlite3_close_v2(db);
}

// The two archives, made once: the same rows (of system records and live captures over the last
// month), and in one of them the remembered deletions of 1,000,000 records delivered over the
// last month, written as the store writes them.
struct Archives {
    QTemporaryDir dir;
    QString plain = dir.path() + QStringLiteral("/plain/cofra.db");
    QString remembering = dir.path() + QStringLiteral("/remembering/cofra.db");
    QString usernoted = dir.path() + QStringLiteral("/usernoted/db2/db");

    Archives()
    {
        const double now = bc::Clock::system().now2001();
        for (const QString& path : { plain, remembering }) {
            {
                bc::UserDefaults defaults;
                bc::CofraStore schema(path, defaults, bc::Clock::system());
            }
            const QByteArray rows = QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
                "INSERT INTO notifications (system_note_id, bundle_id, app_name, title, body, timestamp)\n"
                "SELECT CASE WHEN i % 4 = 0 THEN NULL ELSE %2 + i END, 'com.example.app' || (i % 40), 'App ' || (i % 40),\n"
                "'Title ' || i, 'A body of some length for row ' || i, %3 - i * 120.0 FROM n;")
                                     .arg(kRows)
                                     .arg(kRemembered)
                                     .arg(now, 0, 'f', 3)
                                     .toUtf8();
            exec(path, rows.constData());
        }
        const QByteArray deletions = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
            "INSERT INTO source_records (source_id, timestamp, row_id) SELECT i, %2 - i * 2.5, NULL FROM n;")
                                         .arg(kRemembered)
                                         .arg(now, 0, 'f', 3)
                                         .toUtf8();
        exec(remembering, deletions.constData());
        for (const QString& path : { plain, remembering })
            exec(path, "PRAGMA wal_checkpoint(TRUNCATE);");
        // New records, after the ids of every row and deletion, delivered in the last hour.
        bctest::UsernotedDbBuilder db(usernoted);
        db.addApp(1, QStringLiteral("com.example.Notes"));
        db.begin();
        for (int i = 1; i <= kNewRecords; ++i)
            db.addRecord(2 * kRemembered + i, 1,
                bctest::UsernotedBlob::request(QStringLiteral("New %1").arg(i), QStringLiteral("x")), now - 3600 + i * 0.3);
        db.commit();
    }
};

Archives& archives()
{
    static Archives a;
    return a;
}

// A copy of an archive that a round may change, in a folder of its own.
QString copyOf(const QString& path, const QString& name)
{
    static QTemporaryDir dir;
    const QString folder = dir.path() + u'/' + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString copy = folder + QStringLiteral("/cofra.db");
    QFile::copy(path, copy);
    // The copy on disk: its first sync (a checkpoint's) must not write the whole file.
    ::sync();
    return copy;
}

// Rounds alternating between the two archives; `round` returns the milliseconds of one round on a
// fresh copy of the archive it is given. Best against best.
void compare(benchmark::State& state, const char* what, const std::function<double(const QString& archive)>& round)
{
    Archives& a = archives();
    double plainBest = std::numeric_limits<double>::infinity();
    double rememberingBest = plainBest;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            state.PauseTiming();
            const QString plain = copyOf(a.plain, QStringLiteral("plain"));
            const QString remembering = copyOf(a.remembering, QStringLiteral("remembering"));
            state.ResumeTiming();
            // Each goes first in every other round.
            if (r % 2 == 0) {
                plainBest = std::min(plainBest, round(plain));
                rememberingBest = std::min(rememberingBest, round(remembering));
            } else {
                rememberingBest = std::min(rememberingBest, round(remembering));
                plainBest = std::min(plainBest, round(plain));
            }
        }
    }
    state.counters["plain_ms"] = plainBest;
    state.counters["remembering_ms"] = rememberingBest;
    state.counters["ratio"] = rememberingBest / plainBest;
    std::printf("%s: without remembered deletions %.2f ms, with %d: %.2f ms, ratio %.2f (target at most %.1f)\n",
        what, plainBest, kRemembered, rememberingBest, rememberingBest / plainBest, kTarget);
}

void BM_LaunchWithAMillionRememberedDeletions(benchmark::State& state)
{
    // A launch takes a few milliseconds: the best of several in each round.
    constexpr int kLaunches = 10;
    compare(state, "launch", [](const QString& archive) {
        double best = std::numeric_limits<double>::infinity();
        for (int i = 0; i < kLaunches; ++i) {
            QElapsedTimer elapsed;
            elapsed.start();
            bc::UserDefaults defaults;
            bc::CofraStore store(archive, defaults, bc::Clock::system());
            store.deleteOlderThan(365);
            const qsizetype rows = store.fetch(500).size();
            const double ms = elapsed.nsecsElapsed() / 1e6;
            if (rows != 500)
                return std::numeric_limits<double>::infinity();
            best = std::min(best, ms);
        }
        return best;
    });
}
BENCHMARK(BM_LaunchWithAMillionRememberedDeletions)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CatchUpWithAMillionRememberedDeletions(benchmark::State& state)
{
    compare(state, "catch-up", [](const QString& archive) {
        bcbench::Engine engine(archives().usernoted, bc::Clock::system(), nullptr, archive);
        const int before = engine.store.count();
        QElapsedTimer elapsed;
        elapsed.start();
        engine.listener->startCatchUp();
        bcbench::waitIdle(*engine.listener);
        const double ms = elapsed.nsecsElapsed() / 1e6;
        return engine.store.count() == before + kNewRecords ? ms : std::numeric_limits<double>::infinity();
    });
}
BENCHMARK(BM_CatchUpWithAMillionRememberedDeletions)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LiveInsertWithAMillionRememberedDeletions(benchmark::State& state)
{
    constexpr int kInserts = 200;
    compare(state, "live insert", [](const QString& archive) {
        bc::UserDefaults defaults;
        bc::CofraStore store(archive, defaults, bc::Clock::system());
        bc::CapturedNotification n;
        n.appBundleId = QStringLiteral("com.example.Notes");
        n.appName = QStringLiteral("Notes");
        n.body = QStringLiteral("x");
        int added = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        for (int i = 1; i <= kInserts; ++i) {
            n.noteId = 3 * kRemembered + i;
            n.title = QStringLiteral("Live %1").arg(i);
            n.timestamp = QDateTime::currentDateTimeUtc();
            const auto stored = store.insertSystemBatch({ n });
            added += stored && stored->value(0);
        }
        const double ms = elapsed.nsecsElapsed() / 1e6 / kInserts;
        return added == kInserts ? ms : std::numeric_limits<double>::infinity();
    });
}
BENCHMARK(BM_LiveInsertWithAMillionRememberedDeletions)->Unit(benchmark::kMillisecond)->Iterations(1);

[[maybe_unused]] const bool kTargets = bcbench::atMost("BM_LaunchWithAMillionRememberedDeletions", "ratio", kTarget)
    && bcbench::atMost("BM_CatchUpWithAMillionRememberedDeletions", "ratio", kTarget)
    && bcbench::atMost("BM_LiveInsertWithAMillionRememberedDeletions", "ratio", kTarget);

} // namespace

int main(int argc, char** argv)
{
    return bcbench::runBenchmarks<QApplication>(argc, argv, [] { archives(); });
}
