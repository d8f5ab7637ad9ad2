// The readers over the system's notification databases.
// - The usernoted database of 100,000 records of about 1.5 KB each: reading all of them as new,
//   and a poll that finds nothing new. Both run off the main thread on the reader's own threads;
//   their targets are on the wall time, the wait they put between a record and the archive.
// - What it costs a poll to check that the database still holds the record its cursor names,
//   before it trusts the cursor: the poll of the unchanged usernoted database, and the poll of a
//   legacy database of 100,000 notes that finds one new note, each read as the capture pass reads
//   it, against the same read with the check left out (target: at most 1.1 times).
// - What a legacy poll costs as the database grows: the poll that finds one new note among 100,000
//   against the same poll among 1,000 (target: at most 2 times).

#include "AlternatingRounds.h"
#include "BenchMain.h"
#include "SqliteShell.h"
#include "capture/LegacyReader.h"
#include "capture/RecordKey.h"
#include "capture/UsernotedReader.h"
#include "store/Sqlite.h"
#include "support/NotificationDbBuilder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

namespace {

constexpr int kRecords = 100000;
constexpr double kFirst = 700000000.0;
// The newest record's date, and the cursor of a read that has stored every record.
constexpr double kNewest = kFirst + kRecords * 0.75;

const QString& databasePath()
{
    static QTemporaryDir dir;
    static const QString path = bctest::writeLargeUsernotedDb(dir.path() + QStringLiteral("/db2/db"), kRecords,
        [](int i) { return kFirst + i * 0.75; });
    return path;
}

// The cursor of a read that stored the newest record, with that record's key as the reader makes it.
bc::UsernotedCursor cursorAtTheNewestRecord()
{
    QByteArray uuid;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(databasePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        bc::sql::Statement st(db, "SELECT uuid FROM record WHERE rec_id = ?");
        st.bindInt64(1, kRecords);
        if (st.step() == SQLITE_ROW)
            uuid = st.blob(0);
    }
    sqlite3_close_v2(db);
    return bc::UsernotedCursor { kNewest, { kRecords }, kRecords, bc::RecordKey::delivered(kNewest, uuid), 0 };
}

void BM_ReadAllAsNew(benchmark::State& state)
{
    const QString& path = databasePath();
    for (auto _ : state) {
        const auto r = bc::UsernotedReader::read(path, bc::UsernotedCursor {}, bc::UsernotedReader::kNever,
            bc::KeyedArchive::Screening::Full, [](const QString& id) { return bc::UsernotedReader::lastPiece(id); });
        if (r.records.size() != kRecords)
            state.SkipWithError("wrong record count");
        benchmark::DoNotOptimize(r.records.data());
    }
}
BENCHMARK(BM_ReadAllAsNew)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// The first launch reads every record while the user watches the archive fill: the whole
// catch-up has 1.5 s for 100,000 records, and storing them costs about what reading and decoding
// them does, so the reading has half of it.
[[maybe_unused]] const bool kReadAllTarget = bcbench::atMost("BM_ReadAllAsNew", bcbench::kRealMs, 750);

void BM_PollNothingNew(benchmark::State& state)
{
    const QString& path = databasePath();
    // The cursor of a read that stored the newest record, with that record's key: the database
    // holds it, and the read goes on from there.
    const bc::UsernotedCursor cursor = cursorAtTheNewestRecord();
    for (auto _ : state) {
        // The rows of the two-second overlap below the cursor are read and left out, nothing else.
        const auto r = bc::UsernotedReader::read(path, cursor, bc::UsernotedReader::kNever,
            bc::KeyedArchive::Screening::Full, nullptr);
        if (!r.records.isEmpty())
            state.SkipWithError("records read again");
        benchmark::DoNotOptimize(r.records.size());
    }
}
BENCHMARK(BM_PollNothingNew)->Unit(benchmark::kMillisecond)->UseRealTime();
// Every write of the system database brings a poll, and most find nothing of ours: one costs
// what opening the file, checking the cursor's record and its few overlapping rows cost (about
// 1 ms), never a scan of the table.
[[maybe_unused]] const bool kPollTarget = bcbench::atMost("BM_PollNothingNew", bcbench::kRealMs, 1.5);

// --- what checking the cursor's record costs a poll -------------------------------------------

// A poll may take at most this many times the same read with the check left out.
constexpr double kCheckTarget = 1.1;

// How a poll reads: as the capture pass does, with a report (which also counts rows of the whole
// database), or without one.
enum class Reading { withReport, withoutReport };

// The check against the same read without it, both in this binary on the same file: rounds
// alternate which goes first, best round against best round, in wall time, with both sides (and
// the threads a read starts, which take their processor from the thread that starts them) on one
// processor. Wall time, since a read is the work of two threads, the caller's and the reader's,
// handing pages to each other; on one processor their times add up and nothing else waits. `poll`
// reads once and returns an error text, or empty when the read did what a poll does.
//
// The target is on the read as the capture pass does it. For scale, the same comparison is printed
// for the read without a report: there the check (a statement or two prepared and stepped, on a
// connection that is new at every read) is a larger share of a read that does almost nothing
// else; it is no target, as the program never reads so.
void compareCheckWithLeftOut(benchmark::State& state, const char* what, int rounds,
    const std::function<QString(bc::RecordKey::Check, Reading)>& poll)
{
    QString failure;
    bcbench::BestOfRounds best;
    bcbench::BestOfRounds bare;
    for (auto _ : state) {
        const bcbench::SameProcessor here;
        const auto compare = [&](Reading reading, bcbench::BestOfRounds& result) {
            // The first reads bring the file into the cache and the threads' memory in.
            for (const bc::RecordKey::Check check : { bc::RecordKey::Check::cursor, bc::RecordKey::Check::leftOut })
                failure = poll(check, reading);
            return failure.isEmpty() && bcbench::bestOfAlternatingRounds(rounds, [&](bool checked) {
                QElapsedTimer elapsed;
                elapsed.start();
                failure = poll(checked ? bc::RecordKey::Check::cursor : bc::RecordKey::Check::leftOut, reading);
                const double ms = elapsed.nsecsElapsed() / 1e6;
                return failure.isEmpty() ? ms : -1.0;
            }, result);
        };
        if (!compare(Reading::withReport, best) || !compare(Reading::withoutReport, bare)) {
            state.SkipWithError(qPrintable(failure));
            return;
        }
        std::printf("%s, processor %d for both, best of %d alternating rounds, wall time:\n"
                    "  with the check of the cursor's record   %8.3f ms\n"
                    "  the same read with the check left out   %8.3f ms\n"
                    "  ratio %.3f (target at most %.2f)\n"
                    "  for scale, the same without the report's counts: %.3f ms against %.3f ms, ratio %.3f\n",
            what, here.processor(), best.rounds, best.firstMs, best.secondMs, best.ratio(), kCheckTarget, bare.firstMs,
            bare.secondMs, bare.ratio());
        std::fflush(stdout);
    }
    state.counters["checked_ms"] = best.firstMs;
    state.counters["left_out_ms"] = best.secondMs;
    state.counters["ratio"] = best.ratio();
    state.counters["without_report_ratio"] = bare.ratio();
}

// Whether a read's report says what was asked: the cursor's record found, or no check made.
bool checkedAsAsked(const std::optional<bc::RecordKey::Found>& found, bc::RecordKey::Check check)
{
    return found == (check == bc::RecordKey::Check::cursor ? std::optional(bc::RecordKey::Found::same) : std::nullopt);
}

// The poll of the unchanged database, read as the capture pass reads it: the paged read with a
// report, which also counts the database's records. The cursor names the newest record, which the
// database holds: nothing is new, and the check finds the same record.
void BM_PollCheckingTheCursorsRecord(benchmark::State& state)
{
    const QString& path = databasePath();
    const bc::UsernotedCursor cursor = cursorAtTheNewestRecord();
    compareCheckWithLeftOut(state, "poll of the unchanged usernoted database of 100,000 records", 300,
        [&](bc::RecordKey::Check check, Reading reading) -> QString {
            bc::UsernotedReader::Report report;
            const bool reported = reading == Reading::withReport;
            qsizetype rows = 0;
            const bool opened = bc::UsernotedReader::read(path, cursor, bc::UsernotedReader::kNever,
                bc::UsernotedReader::kNoReach, bc::KeyedArchive::Screening::Full, nullptr,
                [&](QList<bc::UsernotedReader::Row>& page) {
                    rows += page.size();
                    return true;
                },
                {}, reported ? &report : nullptr, check);
            if (!opened || rows != 0 || (reported && report.recordCount != kRecords))
                return QStringLiteral("the poll did not read what an unchanged database gives");
            if (reported && !checkedAsAsked(report.cursorCheck, check))
                return QStringLiteral("the cursor's record was not checked as asked");
            return {};
        });
}
BENCHMARK(BM_PollCheckingTheCursorsRecord)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A legacy database of `notes` notes written as the system writes them (keyed archives, every
// tenth note without a delivery date, each note with its uuid), and one note more, added after the
// note a poll's cursor names (the last of the `notes`, one without a date).
const QString& legacyDatabasePath(qint64 notes)
{
    static QTemporaryDir dir;
    static std::map<qint64, QString> paths;
    QString& path = paths[notes];
    if (!path.isEmpty())
        return path;
    path = dir.path() + QStringLiteral("/NotificationCenter-%1/legacy.db").arg(notes);
    bctest::LegacyDbBuilder db(path);
    for (int app = 1; app <= 40; ++app)
        db.addApp(app, QStringLiteral("com.example.app%1").arg(app));
    const auto note = [&](qint64 id) {
        const std::optional<double> delivered
            = id % 10 == 0 ? std::nullopt : std::optional<double>(kFirst + static_cast<double>(id) * 0.75);
        db.addNotification(id, 1 + id % 40,
            bctest::LegacyBlob::notification(QStringLiteral("Message %1").arg(id),
                QStringLiteral("Body of notification number %1, with some ordinary text in it.").arg(id), delivered));
    };
    bc::sql::exec(db.handle(), "BEGIN;");
    for (qint64 id = 1; id <= notes; ++id)
        note(id);
    bc::sql::exec(db.handle(), "COMMIT;");
    note(notes + 1);
    return path;
}

// The cursor of a read that stopped at the note before the new one, with that note's key as the
// reader makes it.
std::optional<bc::IdCursor> cursorBeforeTheNewNote(const QString& path, qint64 cursorNote)
{
    std::optional<bc::IdCursor> cursor;
    bc::LegacyReader::read(path, { cursorNote - 1, {} }, nullptr, QDateTime::currentDateTime(),
        [&](QList<bc::LegacyReader::Row>& page) {
            if (!page.isEmpty() && page.first().noteId == cursorNote && page.first().undated)
                cursor = bc::IdCursor { cursorNote, page.first().key() };
            return false;
        },
        {}, nullptr, bc::RecordKey::Check::leftOut);
    return cursor;
}

// A legacy poll as the capture pass reads it, from `cursor`, which should find the one new note;
// an error text, or empty when it did.
QString pollTheNewNote(const QString& path, const bc::IdCursor& cursor, bc::RecordKey::Check check, Reading reading)
{
    bc::LegacyReader::Report report;
    const bool reported = reading == Reading::withReport;
    qsizetype rows = 0;
    bool theNewNote = false;
    const bool opened = bc::LegacyReader::read(path, cursor, nullptr, QDateTime::currentDateTime(),
        [&](QList<bc::LegacyReader::Row>& page) {
            rows += page.size();
            theNewNote = page.size() == 1 && page.first().noteId == cursor.id + 1 && page.first().record;
            return true;
        },
        {}, reported ? &report : nullptr, check);
    if (!opened || rows != 1 || !theNewNote)
        return QStringLiteral("the poll did not read the one new note");
    if (reported && !checkedAsAsked(report.cursorCheck, check))
        return QStringLiteral("the cursor's note was not checked as asked");
    return {};
}

// The legacy poll of a database of kRecords notes, as the capture pass reads it: the paged read
// with a report, which reads the app table and the table's shape in the same snapshot. It finds
// the one note added after the cursor's.
void BM_LegacyPollCheckingTheCursorsNote(benchmark::State& state)
{
    const QString& path = legacyDatabasePath(kRecords);
    const std::optional<bc::IdCursor> cursor = cursorBeforeTheNewNote(path, kRecords);
    if (!cursor) {
        state.SkipWithError("the cursor's note is not the undated note it should be");
        return;
    }
    compareCheckWithLeftOut(state, "legacy poll of a database of 100,000 notes, one of them new", 300,
        [&](bc::RecordKey::Check check, Reading reading) { return pollTheNewNote(path, *cursor, check, reading); });
}
BENCHMARK(BM_LegacyPollCheckingTheCursorsNote)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// --- what a legacy poll costs as the database grows ------------------------------------------------

// A poll costs what its new notes cost, not what the table holds: where the note id is the table's
// row id, no note id can be anything else, and nothing walks the table. The poll that finds one
// new note among 100,000 against the same poll among 1,000, both as the capture pass reads them
// (with the check and the report), alternating, best against best, in wall time, on one processor.
constexpr qint64 kFewNotes = 1000;
constexpr double kGrowthTarget = 2.0;

void BM_LegacyPollAmongManyNotesAgainstFew(benchmark::State& state)
{
    const QString& many = legacyDatabasePath(kRecords);
    const QString& few = legacyDatabasePath(kFewNotes);
    const std::optional<bc::IdCursor> manyCursor = cursorBeforeTheNewNote(many, kRecords);
    const std::optional<bc::IdCursor> fewCursor = cursorBeforeTheNewNote(few, kFewNotes);
    if (!manyCursor || !fewCursor) {
        state.SkipWithError("a cursor's note is not the undated note it should be");
        return;
    }
    QString failure;
    bcbench::BestOfRounds best;
    for (auto _ : state) {
        const bcbench::SameProcessor here;
        const auto poll = [&](bool amongMany) {
            QElapsedTimer elapsed;
            elapsed.start();
            failure = amongMany ? pollTheNewNote(many, *manyCursor, bc::RecordKey::Check::cursor, Reading::withReport)
                                : pollTheNewNote(few, *fewCursor, bc::RecordKey::Check::cursor, Reading::withReport);
            const double ms = elapsed.nsecsElapsed() / 1e6;
            return failure.isEmpty() ? ms : -1.0;
        };
        // The first reads bring both files into the cache.
        poll(true);
        poll(false);
        if (!failure.isEmpty() || !bcbench::bestOfAlternatingRounds(300, poll, best)) {
            state.SkipWithError(qPrintable(failure));
            return;
        }
        std::printf("legacy poll that finds one new note, processor %d for both, best of %d alternating rounds, wall time:\n"
                    "  among %lld notes   %8.3f ms\n"
                    "  among %lld notes   %8.3f ms\n"
                    "  ratio %.3f (target at most %.1f)\n",
            here.processor(), best.rounds, static_cast<long long>(kRecords), best.firstMs,
            static_cast<long long>(kFewNotes), best.secondMs, best.ratio(), kGrowthTarget);
        std::fflush(stdout);
    }
    state.counters["many_ms"] = best.firstMs;
    state.counters["few_ms"] = best.secondMs;
    state.counters["ratio"] = best.ratio();
}
BENCHMARK(BM_LegacyPollAmongManyNotesAgainstFew)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
[[maybe_unused]] const bool kGrowthTargets = bcbench::atMost("BM_LegacyPollAmongManyNotesAgainstFew", "ratio", kGrowthTarget);

// Whatever the database, the check is one lookup of the cursor's record, which reads its uuid from
// the start of its row (only a record without one is decoded, or found by its date): a poll pays at
// most a tenth more for it.
[[maybe_unused]] const bool kCheckTargets = bcbench::atMost("BM_PollCheckingTheCursorsRecord", "ratio", kCheckTarget)
    && bcbench::atMost("BM_LegacyPollCheckingTheCursorsNote", "ratio", kCheckTarget);

} // namespace

int main(int argc, char** argv)
{
    return bcbench::runBenchmarks<QCoreApplication>(argc, argv, [] {
        databasePath();
        legacyDatabasePath(kRecords);
        legacyDatabasePath(kFewNotes);
    });
}
