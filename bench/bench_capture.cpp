// The capture engine on real files, with real threads and the real file watcher:
// - the start-up catch-up over 100,000 system records, beside the sqlite3 shell storing the same
//   rows in one transaction at the same priority, in alternating rounds, best against best
//   (target: at most 1.25 times the shell);
// - the same for a catch-up whose stored cursors are another database's: the database does not
//   hold the record its id cursor names, and the catch-up reads all of it from its start (same
//   target);
// - the peak memory of a catch-up over 1,000,000 records (target: at most 150 MB);
// - the main loop's longest gap while the catch-up runs and a write to the system database asks
//   for a poll, and while a poll reads all of a database made anew with 100,000 records (target:
//   at most 50 ms);
// - a record written by another process, from its write to its row in the archive (target:
//   within 0.5 s).

#include "AlternatingRounds.h"
#include "BenchMain.h"
#include "CaptureEngine.h"
#include "MainLoopProbe.h"
#include "ProcessMemory.h"
#include "capture/NotificationListener.h"
#include "capture/RecordKey.h"
#include "platform/BackgroundPool.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "store/DiagnosticsStore.h"
#include "store/PreferencesStore.h"
#include "store/Sqlite.h"
#include "support/NotificationDbBuilder.h"
#include "support/fakes/FakeAccessibility.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeFileWatcher.h"
#include "support/fakes/FakeWorkspace.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRecords = 100000;
constexpr int kManyRecords = 1000000;
// The rounds of a catch-up beside the shell, each a run of either side.
constexpr int kCatchUpRounds = 5;
// The most a catch-up may take against the shell's plain inserts of the same rows, best run
// against best run. Seen: 0.74 to 0.92 (0.97 in a run where the shell's best was 1.33 s), and 1.51
// to 1.83 with the catch-up done twice in each of our runs: the limit lies between the two, so
// that it holds while the catch-up is as fast as it is, and fails once it is twice as slow.
constexpr double kCatchUpTimesShell = 1.25;

// A system database of `records` ordinary records of about 1.5 KB, spread over the last 20 days
// so that a first catch-up reads every one of them.
const QString& databasePath(int records)
{
    static QTemporaryDir dir;
    static std::map<int, QString> paths;
    auto it = paths.find(records);
    if (it == paths.end()) {
        const double newest = bc::Clock::system().now2001() - 60;
        const double step = 20 * 86400.0 / records;
        const QString path = bctest::writeLargeUsernotedDb(dir.path() + QStringLiteral("/%1/db2/db").arg(records),
            records, [newest, step, records](int i) { return newest - (records - i) * step; });
        it = paths.emplace(records, path).first;
    }
    return it->second;
}

// A copy of a database that a benchmark may write to.
QString copyOf(const QString& path, const QString& folder)
{
    static QTemporaryDir dir;
    const QString copy = dir.path() + u'/' + folder + QStringLiteral("/db");
    QDir().mkpath(dir.path() + u'/' + folder);
    QFile::copy(path, copy);
    return copy;
}

using bcbench::Engine;
using bcbench::spinUntil;
using bcbench::waitIdle;

// The sqlite3 shell, or empty (and the benchmark skipped) when it is not installed.
QString sqliteShell(benchmark::State& state)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        state.SkipWithError("the sqlite3 shell is not installed (scripts/install-deps installs it)");
    return shell;
}

QString sqlText(const QString& s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }

// The archive's rows as the statements that insert them, in one transaction.
QByteArray insertScript(const QString& archivePath)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(archivePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QByteArray script("BEGIN;\n");
    {
        bc::sql::Statement st(db,
            "SELECT system_note_id, bundle_id, app_name, title, body, timestamp FROM notifications ORDER BY id");
        while (st.step() == SQLITE_ROW) {
            script += QStringLiteral(
                "INSERT OR IGNORE INTO notifications (system_note_id, bundle_id, app_name, title, body, timestamp)"
                " VALUES (%1, %2, %3, %4, %5, %6);\n")
                          .arg(st.int64(0))
                          .arg(sqlText(st.text(1)), sqlText(st.text(2)), sqlText(st.text(3)), sqlText(st.text(4)))
                          .arg(st.real(5), 0, 'g', 17)
                          .toUtf8();
        }
    }
    sqlite3_close_v2(db);
    return script + "COMMIT;\n";
}

// The kernel's count of this process's resident memory (VmRSS, VmHWM), in MB.
double memoryMb(const char* field)
{
    const long long kb = bcbench::procStatusKb(field);
    return kb < 0 ? -1 : static_cast<double>(kb) / 1024.0;
}

// What a benchmark sets up in an engine before its catch-up starts (nothing when empty).
using Preparation = std::function<void(Engine&)>;

// One catch-up over the whole system database into a new archive, in ms; the engine is kept so
// that its archive can be read afterwards.
double timedCatchUp(const QString& usernoted, std::unique_ptr<Engine>& engine, const Preparation& prepare = {})
{
    engine = std::make_unique<Engine>(usernoted, bc::Clock::system(), nullptr); // the engine's inotify watcher
    if (prepare)
        prepare(*engine);
    ::sync(); // what earlier runs (or programs) left to write does not fall on this run
    QElapsedTimer elapsed;
    elapsed.start();
    engine->listener->startCatchUp();
    waitIdle(*engine->listener);
    return elapsed.nsecsElapsed() / 1e6;
}

// One run of the shell storing the script's rows into a new, empty archive of the same schema,
// in ms, or -1 when it did not store every row. The shell runs at the priority the catch-up's
// threads take, so neither side is favoured by the scheduler on a busy machine.
double timedShellRun(const QString& shell, const QString& script, const QString& target)
{
    {
        bc::UserDefaults defaults;
        bc::CofraStore empty(target, defaults, bc::Clock::system());
    }
    QProcess process;
    process.setStandardInputFile(script);
    // Only a system call here: the child may share the parent's memory until it starts the shell.
    process.setChildProcessModifier([] { ::setpriority(PRIO_PROCESS, 0, bc::BackgroundPool::kNice); });
    ::sync();
    QElapsedTimer elapsed;
    elapsed.start();
    process.start(shell, { target });
    process.waitForFinished(600000);
    const double ms = elapsed.nsecsElapsed() / 1e6;
    bc::UserDefaults defaults;
    bc::CofraStore filled(target, defaults, bc::Clock::system());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && filled.count() == kRecords ? ms
                                                                                                                 : -1;
}

// A catch-up beside the sqlite3 shell storing the same rows (taken from the archive a first,
// untimed catch-up wrote) into an empty archive in one transaction. Like with like: both start
// with the files in the cache and nothing left to write from before, and both run at the same
// lowered priority. The runs alternate in rounds, which side goes first turning from round to
// round, so that a busy spell of the machine falls on both sides, and each side's best run is set
// against the other's: what the work costs is its fastest run, and a slower one waited for the
// machine. The shell's runs swing most (from 1.3 to 2.4 s from one to the next on a quiet
// machine), so the target is the ratio of the best runs alone, no limit that moves with either
// side's slow runs. `prepare` sets up each engine before its catch-up;
// `didItsWork` says whether a catch-up did what the benchmark asks of it, besides storing every
// record.
void catchUpBesideTheShell(benchmark::State& state, const char* what, const Preparation& prepare,
    const std::function<bool(Engine&)>& didItsWork)
{
    const QString& usernoted = databasePath(kRecords);
    const QString shell = sqliteShell(state);
    if (shell.isEmpty())
        return;
    const char* failure = nullptr;
    const auto complete = [&](Engine& engine) {
        if (engine.store.count() != kRecords)
            failure = "the catch-up did not store every record";
        else if (!didItsWork(engine))
            failure = "the catch-up did not go as it should";
        return failure == nullptr;
    };
    QTemporaryDir dir;
    const QString script = dir.path() + QStringLiteral("/insert.sql");
    {
        std::unique_ptr<Engine> first;
        timedCatchUp(usernoted, first, prepare);
        if (!complete(*first)) {
            state.SkipWithError(failure);
            return;
        }
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(insertScript(first->store.dbPath()));
    }
    bcbench::BestOfRounds best; // first: our catch-up; second: the shell
    std::vector<double> ours;
    std::vector<double> theirs;
    for (auto _ : state) {
        int shellRun = 0;
        const bool done = bcbench::bestOfAlternatingRounds(kCatchUpRounds, [&](bool oursNow) {
            if (oursNow) {
                std::unique_ptr<Engine> engine;
                const double ms = timedCatchUp(usernoted, engine, prepare);
                if (!complete(*engine))
                    return -1.0;
                ours.push_back(ms);
                return ms;
            }
            const double ms = timedShellRun(shell, script, dir.path() + QStringLiteral("/shell%1.db").arg(shellRun++));
            if (ms < 0) {
                failure = "the shell did not store every row";
                return -1.0;
            }
            theirs.push_back(ms);
            return ms;
        }, best);
        if (!done) {
            state.SkipWithError(failure);
            return;
        }
        state.SetIterationTime(best.firstMs / 1000.0);
    }
    state.counters["catch_up_best_ms"] = best.firstMs;
    state.counters["sqlite3_shell_best_ms"] = best.secondMs;
    state.counters["ratio"] = best.ratio();
    std::fprintf(stderr,
        "%s of %d records, best of %d alternating rounds: %.0f ms (runs %.0f to %.0f) | sqlite3 shell, same rows in "
        "one transaction, same priority: %.0f ms (runs %.0f to %.0f) | ratio %.2f (target at most %.2f)\n",
        what, kRecords, best.rounds, best.firstMs, *std::min_element(ours.begin(), ours.end()),
        *std::max_element(ours.begin(), ours.end()), best.secondMs, *std::min_element(theirs.begin(), theirs.end()),
        *std::max_element(theirs.begin(), theirs.end()), best.ratio(), kCatchUpTimesShell);
}

// The start-up catch-up of a first launch: no cursors, every record read as new.
void BM_CatchUpBesideTheSqliteShell(benchmark::State& state)
{
    catchUpBesideTheShell(state, "catch-up", {}, [](Engine&) { return true; });
}
BENCHMARK(BM_CatchUpBesideTheSqliteShell)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The catch-up of a launch whose settings hold the cursors of another database (the database was
// made anew, restored or replaced while the program was away): a record-id cursor above every
// record the database holds, with its key, and a time cursor at the launch, so that a read that
// trusted them would read nothing. The catch-up finds no record at the cursor's id and reads the
// whole database from its start; the user waits for it as for a first launch.
void BM_CatchUpOfADatabaseMadeAnewBesideTheSqliteShell(benchmark::State& state)
{
    constexpr qint64 kOtherDatabasesRecord = kRecords + 1;
    const auto cursorsOfAnotherDatabase = [](Engine& engine) {
        const double now = bc::Clock::system().now2001();
        engine.store.replaceUsernotedCursors({ kOtherDatabasesRecord }, now,
            bc::IdCursor { kOtherDatabasesRecord, bc::RecordKey::delivered(now - 1) });
    };
    const QString detected = QStringLiteral("Record-id cursor %1: the database holds no record of that id"
                                            " — the database is read from its start")
                                 .arg(kOtherDatabasesRecord);
    catchUpBesideTheShell(state, "catch-up of a database that does not hold its cursor's record",
        cursorsOfAnotherDatabase, [&](Engine& engine) { return engine.logged(detected); });
}
BENCHMARK(BM_CatchUpOfADatabaseMadeAnewBesideTheSqliteShell)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A first launch fills the archive while the user watches it: at most a quarter longer than the
// shell's plain inserts of the same rows. A launch that finds its database made anew reads it all
// again, and is held to the same.
[[maybe_unused]] const bool kCatchUpTargets
    = bcbench::atMost("BM_CatchUpBesideTheSqliteShell", "ratio", kCatchUpTimesShell)
    && bcbench::atMost("BM_CatchUpOfADatabaseMadeAnewBesideTheSqliteShell", "ratio", kCatchUpTimesShell);

void BM_CatchUpPeakMemory(benchmark::State& state)
{
    const QString& usernoted = databasePath(kManyRecords);
    bc::FakeFileWatcher watcher;
    double peakMb = 0;
    double baselineMb = 0;
    double afterMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>(usernoted, bc::Clock::system(), &watcher);
        // What building the database left behind goes back, and the peak starts from here.
        if (!bcbench::resetPeakMemory()) {
            state.SkipWithError("cannot reset the peak resident memory");
            break;
        }
        baselineMb = memoryMb("VmRSS:");
        state.ResumeTiming();
        engine->listener->startCatchUp();
        waitIdle(*engine->listener);
        state.PauseTiming();
        peakMb = memoryMb("VmHWM:");
        afterMb = memoryMb("VmRSS:");
        if (engine->store.count() != kManyRecords)
            state.SkipWithError("the catch-up did not store every record");
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["peak_rss_mb"] = peakMb;
    state.counters["rss_before_mb"] = baselineMb;
    state.counters["rss_after_mb"] = afterMb;
    std::fprintf(stderr,
        "catch-up of %d records: peak resident memory %.0f MB (%.0f MB before it, %.0f MB after it; target 150 MB)\n",
        kManyRecords, peakMb, baselineMb, afterMb);
    if (peakMb > 150)
        state.SkipWithError("the catch-up's peak memory misses its target");
}
BENCHMARK(BM_CatchUpPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The main loop while the engine works through 100,000 records on its worker, with the real file
// watcher; a precise timer ticks on the main thread (MainLoopProbe) and the longest gap between
// two ticks is the longest the user could not be answered. Two cases:
// - made_anew:0, the program's start: catch-up, watchers and timer. While the catch-up works
//   through 100,000 records, the service writes a record: the write event asks for a poll, which
//   waits for the catch-up and then takes the record.
// - made_anew:1, the engine at work (started, its catch-up done) on a small database when the
//   service makes its database anew: the 100,000-record database takes the path's place, its log
//   and shared memory gone, and the service opens it. The next poll finds another record at its
//   cursor's id and reads all of the new database from its start, on its worker.

// The records of the small database the engine works on in the made_anew case before the database
// is made anew.
constexpr int kSmallRecords = 100;

// The start-up catch-up of the database at `usernoted`, with a record written while it runs.
double catchUpWithAWrite(const QString& usernoted, qint64& recId, bcbench::MainLoopProbe& probe, const char*& error)
{
    // The service's connection: its log stays while it is open, so it can be watched.
    bctest::UsernotedDbBuilder service(usernoted);
    Engine engine(usernoted, bc::Clock::system(), nullptr); // nullptr: the engine's inotify watcher
    bc::NotificationListener& listener = *engine.listener;

    probe.start();
    listener.start();
    bool wroteDuringCatchUp = false;
    const QString title = QStringLiteral("Written during the catch-up %1").arg(++recId);
    QTimer::singleShot(150, [&] {
        wroteDuringCatchUp = listener.isCatchUpRunning();
        service.addRecord(recId, 1, bctest::UsernotedBlob::request(title, QStringLiteral("x")),
            bc::Clock::system().now2001() - 1);
    });
    spinUntil([&] { return listener.hasPollTimer() && !listener.isBusy()
                      && engine.logged(QStringLiteral("Found 1 new record(s)")); },
        600000);
    probe.stop();
    if (engine.store.count() != recId)
        error = "the catch-up and the poll did not store every record";
    else if (!wroteDuringCatchUp)
        error = "the record was not written while the catch-up ran";
    return error ? -1 : probe.longestGapMs();
}

// A small database at `folder`/db2/db, the engine at work on it, then the database made anew with
// the records of `replacement`.
double pollOfADatabaseMadeAnew(const QString& folder, const QString& replacement, bcbench::MainLoopProbe& probe,
    const char*& error)
{
    const QString path = folder + QStringLiteral("/db2/db");
    const double now = bc::Clock::system().now2001();
    // Records of the last minutes: their ids are those of the replacement's oldest records, with
    // other dates.
    bctest::writeLargeUsernotedDb(path, kSmallRecords, [now](int i) { return now - 300 + i; });
    auto service = std::make_unique<bctest::UsernotedDbBuilder>(path);
    Engine engine(path, bc::Clock::system(), nullptr); // nullptr: the engine's inotify watcher
    bc::NotificationListener& listener = *engine.listener;
    listener.start();
    if (!spinUntil([&] { return listener.hasPollTimer() && !listener.isBusy(); }, 60000)
        || engine.store.count() != kSmallRecords) {
        error = "the engine did not store the small database";
        return -1;
    }
    // The new database, ready beside the path (on the same file system, so that it can be
    // renamed over it).
    const QString made = path + QStringLiteral(".new");
    QFile::remove(made);
    if (!QFile::copy(replacement, made)) {
        error = "the new database could not be copied";
        return -1;
    }
    // The log keeps its last lines only, and the poll logs a line for each of its last records:
    // the line that says what the poll found is looked for as it comes.
    const QString detected = QStringLiteral("Record-id cursor %1: another record holds that id"
                                            " — the database is read from its start")
                                 .arg(kSmallRecords);
    bool foundMadeAnew = false;
    QObject::connect(&engine.diagnostics, &bc::DiagnosticsStore::entriesChanged, &engine.diagnostics, [&] {
        const QList<bc::DiagnosticEntry>& entries = engine.diagnostics.entries();
        foundMadeAnew = foundMadeAnew || (!entries.isEmpty() && entries.last().message == detected);
    });
    const bool done = probe.runAction(
        [&] {
            // The service stops, its database is made anew under the same name, and it starts on
            // the new one; the poll timer's next tick asks for a poll.
            service.reset();
            QFile::remove(path + QStringLiteral("-wal"));
            QFile::remove(path + QStringLiteral("-shm"));
            std::rename(QFile::encodeName(made).constData(), QFile::encodeName(path).constData());
            service = std::make_unique<bctest::UsernotedDbBuilder>(path);
            listener.pollUsernoted();
        },
        [&] { return !listener.isBusy() && engine.store.count() == kSmallRecords + kRecords; }, 120000);
    // Every record stored: also the new database's first ones, whose ids are not above the
    // cursor's and whose dates are before its time, which only a read from the start takes in.
    if (!done)
        error = "the poll did not store every record of the database made anew";
    else if (!foundMadeAnew)
        error = "the poll did not find that the database was made anew";
    return error ? -1 : probe.longestGapMs();
}

void BM_MainLoopDuringCatchUpAndPoll(benchmark::State& state)
{
    const bool madeAnew = state.range(0) != 0;
    const QString usernoted = copyOf(databasePath(kRecords), QStringLiteral("gap"));
    double worstGap = 0;
    qint64 recId = kRecords;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        bcbench::MainLoopProbe probe;
        state.ResumeTiming();
        const char* error = nullptr;
        const double gap = madeAnew
            ? pollOfADatabaseMadeAnew(folder.path() + QStringLiteral("/round%1").arg(round++), databasePath(kRecords),
                  probe, error)
            : catchUpWithAWrite(usernoted, recId, probe, error);
        if (error) {
            state.SkipWithError(error);
            break;
        }
        worstGap = std::max(worstGap, gap);
    }
    state.counters["max_main_loop_gap_ms"] = worstGap;
    std::fprintf(stderr, "longest gap of the main loop during %s: %.1f ms (target 50 ms)\n",
        madeAnew ? "the poll of a database made anew with 100,000 records" : "the catch-up and the poll", worstGap);
}
BENCHMARK(BM_MainLoopDuringCatchUpAndPoll)->Arg(0)->Arg(1)->ArgName("made_anew")->Unit(benchmark::kMillisecond)->Iterations(3);
// The main loop answers the user within 50 ms whatever the engine reads meanwhile.
[[maybe_unused]] const bool kMainLoopTarget = bcbench::atMost("BM_MainLoopDuringCatchUpAndPoll", "max_main_loop_gap_ms", 50);

// A record written by another process (the sqlite3 shell, keeping its connection open as the
// service does), from the write to its row in the archive. The poll timer runs on a clock that
// never moves: only the file event brings the record.
void BM_RecordFromAnotherProcessReachesTheArchive(benchmark::State& state)
{
    const QString shell = sqliteShell(state);
    if (shell.isEmpty())
        return;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/db2/db");
    {
        bctest::UsernotedDbBuilder schema(path);
        schema.addApp(1, QStringLiteral("com.example.Notes"));
    }
    QProcess writer;
    writer.start(shell, { path });
    writer.write("PRAGMA journal_mode=WAL;\nINSERT OR REPLACE INTO app (app_id, identifier) VALUES (1, 'com.example.Notes');\n"
                 "SELECT 'ready';\n");
    QByteArray output;
    if (!writer.waitForStarted() || !spinUntil([&] { return (output += writer.readAllStandardOutput()).contains("ready"); }, 5000)) {
        state.SkipWithError("the sqlite3 shell did not start");
        return;
    }
    bc::FakeClock clock(QDateTime::currentDateTime());
    Engine engine(path, clock, nullptr);
    engine.listener->start();
    if (!spinUntil([&] { return engine.listener->hasUsernotedWatch() && !engine.listener->isBusy(); }, 5000)) {
        state.SkipWithError("the engine did not start watching");
        return;
    }

    double worst = 0;
    qint64 recId = 1;
    for (auto _ : state) {
        const int before = engine.store.count();
        const QByteArray blob = bctest::UsernotedBlob::request(QStringLiteral("From another process"), QStringLiteral("x"));
        QElapsedTimer elapsed;
        elapsed.start();
        writer.write(QStringLiteral("INSERT INTO record (rec_id, app_id, data, delivered_date) VALUES (%1, 1, X'%2', %3);\n")
                         .arg(recId++)
                         .arg(QString::fromLatin1(blob.toHex()))
                         .arg(clock.now2001() - 1, 0, 'f', 3)
                         .toUtf8());
        const bool arrived = spinUntil([&] { return engine.store.count() > before; }, 5000);
        const double ms = elapsed.nsecsElapsed() / 1e6;
        worst = std::max(worst, ms);
        if (!arrived) {
            state.SkipWithError("the record did not reach the archive within 5 s");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        // Apart, as notifications come.
        spinUntil([&] { return !engine.listener->isBusy(); }, 5000);
        spinUntil([] { return false; }, 20);
    }
    writer.closeWriteChannel();
    writer.waitForFinished();
    state.counters["worst_ms"] = worst;
    std::fprintf(stderr, "record written by another process, to the archive: worst %.0f ms (target 500 ms)\n", worst);
    if (worst > 500)
        state.SkipWithError("a record took more than 0.5 s to reach the archive");
}
BENCHMARK(BM_RecordFromAnotherProcessReachesTheArchive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    return bcbench::runBenchmarks<QApplication>(argc, argv, [] { databasePath(kRecords); });
}
