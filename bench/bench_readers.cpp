// The readers over a system notification database of 100,000 records of about 1.5 KB each:
// reading all of them as new, and a poll that finds nothing new. Both run off the main thread on
// the reader's own threads; their targets are on the wall time, the wait they put between a
// record and the archive.

#include "BenchMain.h"
#include "capture/UsernotedReader.h"
#include "support/NotificationDbBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 100000;
constexpr double kFirst = 700000000.0;

const QString& databasePath()
{
    static QTemporaryDir dir;
    static const QString path = bctest::writeLargeUsernotedDb(dir.path() + QStringLiteral("/db2/db"), kRecords,
        [](int i) { return kFirst + i * 0.75; });
    return path;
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
    const bc::UsernotedCursor cursor { kFirst + kRecords * 0.75, { kRecords }, kRecords };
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
// what opening the file and its few overlapping rows cost (about 1 ms), never a scan of the
// table.
[[maybe_unused]] const bool kPollTarget = bcbench::atMost("BM_PollNothingNew", bcbench::kRealMs, 1.5);

} // namespace

int main(int argc, char** argv)
{
    return bcbench::runBenchmarks<QCoreApplication>(argc, argv, [] { databasePath(); });
}
