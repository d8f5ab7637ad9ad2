// Storing the notes of the legacy database that carry no delivery date of their own. Such a note
// is known by its note id and the digest of its texts (app, title, body): the store takes the
// digest once per note, looks the key up and remembers it beside the row. 100,000 of them are
// stored into a new archive as the capture pass stores them (insertSystemBatch, kBatchRows a
// transaction), against the same notes stored as dated records, under their note ids, as the
// versions before undated notes were known by their texts stored them. Same notes, same batches,
// same new archive on both sides, rounds alternating which goes first, in the CPU time of the
// thread that stores: the work is all on that thread (the checkpoints that a commit on the main
// thread asks for run on a thread of their own), and the disk's waits count on neither side. The
// digest of the same notes alone is printed beside them, for scale.
//
// Target: undated notes cost at most twice what dated records cost. An undated note does more
// (the digest, a second lookup, a second row in undated_notes): 1.32 to 1.48 times as much on the
// machine this was written on. The digest is some 8% of it there, so a second digest per note
// moves the ratio by about as much (measured with one added: 1.51 to 1.54), which is within what
// the ratio moves between runs and between machines (whose digest and SQLite costs differ): no
// target catches it without failing at random, and a second digest is left to the printed
// figures. The target catches what is measurable anywhere: a step per note that costs as much as
// storing it again, or grows with the archive (a lookup that has lost its index).

#include "BenchMain.h"
#include "SqliteShell.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "store/NoteTexts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace {

constexpr int kNotes = 100000;
constexpr int kRounds = 5;
constexpr double kTarget = 2.0;

// The notes as the legacy reader makes them of a database's rows: note ids from 1, forty apps,
// and, for a note without a date of its own, the time it was read.
QList<bc::CapturedNotification> legacyNotes(const QDateTime& read)
{
    QList<bc::CapturedNotification> notes;
    notes.reserve(kNotes);
    for (int i = 1; i <= kNotes; ++i) {
        bc::CapturedNotification n;
        n.noteId = i;
        n.appBundleId = QStringLiteral("com.example.app%1").arg(1 + i % 40);
        n.appName = QStringLiteral("app%1").arg(1 + i % 40);
        n.title = QStringLiteral("Message %1").arg(i);
        n.body = QStringLiteral("Body of notification number %1, with some ordinary text in it.").arg(i);
        n.timestamp = read;
        notes.append(n);
    }
    return notes;
}

void removeArchive(const QString& path)
{
    for (const char* suffix : { "", "-wal", "-shm" })
        QFile::remove(path + QLatin1String(suffix));
}

// Stores every note into a new archive at `path`, kBatchRows a transaction. The CPU time of this
// thread for each transaction in ms, in order; empty when a note was not added.
std::vector<double> timedStoring(const QString& path, const QList<bc::CapturedNotification>& notes, bool undated)
{
    removeArchive(path);
    std::vector<double> ms;
    {
        bc::UserDefaults defaults; // memory only
        bc::CofraStore store(path, defaults, bc::Clock::system());
        const QList<bool> flags(bc::CofraStore::kBatchRows, undated);
        for (qsizetype at = 0; at < notes.size(); at += bc::CofraStore::kBatchRows) {
            const QList<bc::CapturedNotification> batch = notes.mid(at, bc::CofraStore::kBatchRows);
            const double cpu0 = bcbench::threadCpuMs();
            const std::optional<QList<bool>> stored = store.insertSystemBatch(batch, flags);
            ms.push_back(bcbench::threadCpuMs() - cpu0);
            if (!stored || stored->count(true) != batch.size())
                return {};
        }
    }
    removeArchive(path);
    return ms;
}

// Each transaction's best over the rounds, added up: the k-th transaction of every round starts
// from the same archive, and a busy spell of the machine, which may fall on a few transactions of
// a round, is taken out of each of them rather than only out of whole rounds.
class BestPerTransaction {
public:
    void add(const std::vector<double>& ms)
    {
        if (m_best.empty())
            m_best = ms;
        for (std::size_t i = 0; i < ms.size() && i < m_best.size(); ++i)
            m_best[i] = std::min(m_best[i], ms[i]);
    }
    double totalMs() const
    {
        double total = 0;
        for (const double ms : m_best)
            total += ms;
        return total;
    }

private:
    std::vector<double> m_best;
};

void BM_StoreUndatedLegacyNotes(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cofra.db"));
    const QList<bc::CapturedNotification> notes = legacyNotes(QDateTime::currentDateTime());
    const std::size_t transactions = (notes.size() + bc::CofraStore::kBatchRows - 1) / bc::CofraStore::kBatchRows;
    BestPerTransaction undated;
    BestPerTransaction dated;
    BestPerTransaction digests;
    for (auto _ : state) {
        const bcbench::SameProcessor here;
        // The first round brings in the memory that the store and SQLite keep.
        timedStoring(path, notes, true);
        for (int round = 0; round < kRounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool undatedTurn = (round + turn) % 2 == 0;
                const std::vector<double> ms = timedStoring(path, notes, undatedTurn);
                if (ms.size() != transactions) {
                    state.SkipWithError("the notes were not all stored");
                    return;
                }
                (undatedTurn ? undated : dated).add(ms);
            }
            std::vector<double> ms;
            for (qsizetype at = 0; at < notes.size(); at += bc::CofraStore::kBatchRows) {
                const double cpu0 = bcbench::threadCpuMs();
                for (qsizetype i = at; i < std::min(notes.size(), at + bc::CofraStore::kBatchRows); ++i)
                    benchmark::DoNotOptimize(bc::NoteTexts::digest(notes[i].appBundleId, notes[i].title, notes[i].body));
                ms.push_back(bcbench::threadCpuMs() - cpu0);
            }
            digests.add(ms);
        }
        std::printf("storing %d legacy notes into a new archive, %d a transaction, processor %d, each transaction's "
                    "best of %d alternating rounds, CPU time of the storing thread:\n"
                    "  as notes without a date of their own   %8.1f ms\n"
                    "  the same notes as dated records        %8.1f ms\n"
                    "  ratio %.3f (target at most %.2f)\n"
                    "  for scale, the digest of the same notes' texts alone: %.1f ms (%.1f%% of storing them undated)\n",
            kNotes, bc::CofraStore::kBatchRows, here.processor(), kRounds, undated.totalMs(), dated.totalMs(),
            undated.totalMs() / dated.totalMs(), kTarget, digests.totalMs(), 100 * digests.totalMs() / undated.totalMs());
        std::fflush(stdout);
    }
    state.counters["undated_ms"] = undated.totalMs();
    state.counters["dated_ms"] = dated.totalMs();
    state.counters["ratio"] = undated.totalMs() / dated.totalMs();
    state.counters["digest_ms"] = digests.totalMs();
}
BENCHMARK(BM_StoreUndatedLegacyNotes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
[[maybe_unused]] const bool kUndatedTarget = bcbench::atMost("BM_StoreUndatedLegacyNotes", "ratio", kTarget);

} // namespace

int main(int argc, char** argv) { return bcbench::runBenchmarks<QCoreApplication>(argc, argv); }
