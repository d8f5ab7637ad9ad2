// Hostile property lists among good records, through the capture engine on real files with real
// threads. A record blob of a few hundred bytes whose arrays each hold the next twice stands for
// millions of objects; eight such blobs (four bare, four inside a record's archived request):
// - among 10,000 good records at start-up: the catch-up takes at most 1 s longer than over the
//   good records alone, and the process's peak resident memory stays under 100 MB;
// - written with one good record after them, at a poll: that record reaches the archive within
//   1 s, and the peak stays under 100 MB;
// - decoding any single blob, refused or the largest accepted shapes: at most 30 ms of processor
//   time each (measured on the decoding thread, so that a busy machine does not count).
// The catch-up's processor time on both sides is printed too.
// A missed target is reported as an error and makes the program exit non-zero.

#include "BenchMain.h"
#include "CaptureEngine.h"
#include "ProcessMemory.h"
#include "capture/NotificationListener.h"
#include "capture/UsernotedReader.h"
#include "platform/Clock.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "store/DiagnosticsStore.h"
#include "store/PreferencesStore.h"
#include "support/NotificationDbBuilder.h"
#include "support/fakes/FakeAccessibility.h"
#include "support/fakes/FakeFileWatcher.h"
#include "support/fakes/FakeWorkspace.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

constexpr int kGoodRecords = 10000;
constexpr int kHostileRecords = 8;
constexpr double kMaxDelayMs = 1000;
constexpr double kMaxPeakMb = 100;
constexpr double kMaxDecodeMs = 30;

bool g_missed = false;

void miss(benchmark::State& state, const char* what)
{
    g_missed = true;
    state.SkipWithError(what);
}

// 22 levels of arrays that each hold the next twice: 2^22 - 1 arrays for a few hundred bytes;
// odd ones inside a record's archived request.
QByteArray hostileBlob(int i)
{
    const QByteArray arrays = bctest::RawBinaryPlist::sharedArrays(22);
    if (i % 2 == 0)
        return arrays;
    bc::PropertyList wrapped = bc::PropertyList::dictionary();
    wrapped.insert("req", bc::PropertyList::data(arrays));
    return wrapped.toBinary();
}

QByteArray goodBlob(qint64 i)
{
    return bctest::UsernotedBlob::request(QStringLiteral("Good record %1").arg(i), QStringLiteral("Body of record %1").arg(i),
        {}, 1500);
}

// A system database of the good records, one a second up to a minute ago, with the hostile ones
// spread among them when asked. Returns its path.
QString writeDatabase(const QString& path, bool withHostile)
{
    QDir().mkpath(QFileInfo(path).path());
    const double newest = bc::Clock::system().now2001() - 60;
    bctest::UsernotedDbBuilder db(path);
    db.addApp(1, QStringLiteral("com.example.Notes"));
    db.begin();
    qint64 recId = 0;
    for (int i = 0; i < kGoodRecords; ++i) {
        const double at = newest - (kGoodRecords - i);
        db.addRecord(++recId, 1, goodBlob(i), at);
        if (withHostile && i % (kGoodRecords / kHostileRecords) == kGoodRecords / kHostileRecords / 2)
            db.addRecord(++recId, 1, hostileBlob(i / (kGoodRecords / kHostileRecords)), at + 0.5);
    }
    db.commit();
    db.close();
    return path;
}

const QString& databasePath(bool withHostile)
{
    static QTemporaryDir dir;
    static const QString good = writeDatabase(dir.path() + QStringLiteral("/good/db2/db"), false);
    static const QString hostile = writeDatabase(dir.path() + QStringLiteral("/hostile/db2/db"), true);
    return withHostile ? hostile : good;
}

using bcbench::Engine;
using bcbench::spinUntil;
using bcbench::waitIdle;

// The calling thread's processor time, in ms: on a busy machine it counts the work, not the wait.
double cpuMs(clockid_t clock)
{
    timespec t {};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
double threadCpuMs() { return cpuMs(CLOCK_THREAD_CPUTIME_ID); }
double processCpuMs() { return cpuMs(CLOCK_PROCESS_CPUTIME_ID); }

double memoryMb(const char* field)
{
    const long long kb = bcbench::procStatusKb(field);
    return kb < 0 ? -1 : static_cast<double>(kb) / 1024.0;
}

// One catch-up over a database; its time in ms, and the peak resident memory while it ran.
struct CatchUp {
    double ms = 0;
    double cpuMs = 0; // of the whole process, every thread
    double peakMb = 0;
    int stored = 0;
};

CatchUp catchUp(const QString& path)
{
    bc::FakeFileWatcher watcher;
    auto engine = std::make_unique<Engine>(path, bc::Clock::system(), &watcher);
    bcbench::resetPeakMemory();
    QElapsedTimer elapsed;
    elapsed.start();
    const double cpuStart = processCpuMs();
    engine->listener->startCatchUp();
    waitIdle(*engine->listener);
    CatchUp out;
    out.ms = elapsed.nsecsElapsed() / 1e6;
    out.cpuMs = processCpuMs() - cpuStart;
    out.peakMb = memoryMb("VmHWM:");
    out.stored = engine->store.count();
    return out;
}

void BM_CatchUpWithHostileBlobsAmongGoodRecords(benchmark::State& state)
{
    const QString& good = databasePath(false);
    const QString& hostile = databasePath(true);
    double goodMs = 0;
    double hostileMs = 0;
    double goodCpuMs = 0;
    double hostileCpuMs = 0;
    double peakMb = 0;
    for (auto _ : state) {
        // The fastest of three runs on each side, taken in turns: the difference is what the
        // hostile blobs cost.
        goodMs = hostileMs = 1e12;
        for (int run = 0; run < 3; ++run) {
            const CatchUp g = catchUp(good);
            const CatchUp h = catchUp(hostile);
            goodMs = std::min(goodMs, g.ms);
            hostileMs = std::min(hostileMs, h.ms);
            goodCpuMs = run == 0 ? g.cpuMs : std::min(goodCpuMs, g.cpuMs);
            hostileCpuMs = run == 0 ? h.cpuMs : std::min(hostileCpuMs, h.cpuMs);
            peakMb = std::max(peakMb, h.peakMb);
            if (g.stored != kGoodRecords || h.stored != kGoodRecords)
                miss(state, "the catch-up did not store exactly the good records");
        }
        state.SetIterationTime(hostileMs / 1000.0);
    }
    const double delay = hostileMs - goodMs;
    state.counters["good_only_ms"] = goodMs;
    state.counters["with_hostile_ms"] = hostileMs;
    state.counters["delay_ms"] = delay;
    state.counters["good_only_cpu_ms"] = goodCpuMs;
    state.counters["with_hostile_cpu_ms"] = hostileCpuMs;
    state.counters["peak_rss_mb"] = peakMb;
    std::fprintf(stderr,
        "catch-up of %d good records: %.0f ms; with %d hostile blobs among them: %.0f ms | delay %.0f ms (target %.0f ms) "
        "| processor time %.0f ms against %.0f ms | peak resident memory %.0f MB (target %.0f MB)\n",
        kGoodRecords, goodMs, kHostileRecords, hostileMs, delay, kMaxDelayMs, hostileCpuMs, goodCpuMs, peakMb, kMaxPeakMb);
    if (delay > kMaxDelayMs)
        miss(state, "the hostile blobs delay the catch-up by more than 1 s");
    if (peakMb > kMaxPeakMb)
        miss(state, "the peak memory misses its target");
}
BENCHMARK(BM_CatchUpWithHostileBlobsAmongGoodRecords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The service writes the hostile blobs and then a good record; a poll brings the good record.
void BM_PollThroughHostileBlobs(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeDatabase(dir.path() + QStringLiteral("/db2/db"), false);
    bc::FakeFileWatcher watcher;
    Engine engine(path, bc::Clock::system(), &watcher);
    engine.listener->startCatchUp();
    waitIdle(*engine.listener);
    qint64 recId = kGoodRecords + 1000;
    double worstMs = 0;
    double peakMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int before = engine.store.count();
        {
            bctest::UsernotedDbBuilder service(path);
            const double now = bc::Clock::system().now2001();
            for (int i = 0; i < kHostileRecords; ++i)
                service.addRecord(++recId, 1, hostileBlob(i), now - 2 + i * 0.01);
            ++recId;
            service.addRecord(recId, 1, goodBlob(recId), now - 1);
        }
        bcbench::resetPeakMemory();
        state.ResumeTiming();
        QElapsedTimer elapsed;
        elapsed.start();
        engine.listener->pollUsernoted();
        const bool arrived = spinUntil([&] { return engine.store.count() > before; }, 600000);
        const double ms = elapsed.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        waitIdle(*engine.listener);
        state.PauseTiming();
        worstMs = std::max(worstMs, ms);
        peakMb = std::max(peakMb, memoryMb("VmHWM:"));
        if (!arrived || engine.store.count() != before + 1)
            miss(state, "the poll did not store exactly the good record");
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["peak_rss_mb"] = peakMb;
    std::fprintf(stderr,
        "poll of %d hostile blobs and one good record: the good record archived after %.0f ms at worst (target %.0f ms) "
        "| peak resident memory %.0f MB (target %.0f MB)\n",
        kHostileRecords, worstMs, kMaxDelayMs, peakMb, kMaxPeakMb);
    if (worstMs > kMaxDelayMs)
        miss(state, "the good record took more than 1 s");
    if (peakMb > kMaxPeakMb)
        miss(state, "the peak memory misses its target");
}
BENCHMARK(BM_PollThroughHostileBlobs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Decoding one blob: the shapes that stand for too much are refused, the largest accepted ones
// are decoded, each within a few milliseconds.
void BM_DecodeOneBlob(benchmark::State& state)
{
    using bctest::RawBinaryPlist;
    const qint64 objects = bc::PropertyList::kMaxObjects;
    const qsizetype text = bc::PropertyList::kMaxTextBytes;
    const auto repeated = [](qint64 times, const QByteArray& string) {
        RawBinaryPlist p;
        p.addArray(QList<qint64>(times, 1));
        p.addString(string);
        return p.bytes(0);
    };
    bc::PropertyList atTextLimit = bc::PropertyList::dictionary();
    atTextLimit.insert("titl", bc::PropertyList::string(QString(text / 2 - 64, u'x')));
    atTextLimit.insert("subt", bc::PropertyList::string(QString(text / 2 - 64, u'y')));
    // An archived request whose object table refers to one long text four times: the reader
    // screens and measures every string of the table.
    RawBinaryPlist archive;
    archive.addDictionary({ { 1, 2 } });
    archive.addString("$objects");
    archive.addArray({ 3, 4, 4, 4, 4 });
    archive.addString("$null");
    archive.addString(QByteArray(text / 4 - 64, 'x'));
    bc::PropertyList archivedRequest = bc::PropertyList::dictionary();
    archivedRequest.insert("req", bc::PropertyList::data(archive.bytes(0)));
    struct Shape {
        const char* name;
        QByteArray bytes;
    };
    const Shape shapes[] = {
        { "34 levels of arrays holding the next twice", RawBinaryPlist::sharedArrays(34) },
        { "22 such levels", RawBinaryPlist::sharedArrays(22) },
        { "a record beside 22 such levels", RawBinaryPlist::requestBesideSharedArrays("Expanded", 22) },
        { "16 such levels (accepted)", RawBinaryPlist::sharedArrays(16) },
        { "objects at the limit (accepted)", repeated(objects - 1, "x") },
        { "a string referenced past the text limit", repeated(5, QByteArray(text / 4, 'x')) },
        { "a record with text at the limit (accepted)", atTextLimit.toBinary() },
        { "an archived request with text at the limit (accepted)", archivedRequest.toBinary() },
    };
    const int shape = static_cast<int>(state.range(0));
    const QByteArray& bytes = shapes[shape].bytes;
    double bestMs = 1e9;
    double bestCpuMs = 1e9;
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        const double cpuStart = threadCpuMs();
        const auto texts = bc::UsernotedReader::decodeBlob(bytes, bc::KeyedArchive::Screening::Full);
        benchmark::DoNotOptimize(texts);
        bestCpuMs = std::min(bestCpuMs, threadCpuMs() - cpuStart);
        bestMs = std::min(bestMs, elapsed.nsecsElapsed() / 1e6);
    }
    state.SetLabel(shapes[shape].name);
    state.counters["best_ms"] = bestMs;
    state.counters["best_cpu_ms"] = bestCpuMs;
    std::fprintf(stderr, "decoding one blob, %s (%lld bytes): %.2f ms, %.2f ms of CPU (target %.0f ms)\n",
        shapes[shape].name, static_cast<long long>(bytes.size()), bestMs, bestCpuMs, kMaxDecodeMs);
    if (bestCpuMs > kMaxDecodeMs)
        miss(state, "decoding one blob took too long");
}
BENCHMARK(BM_DecodeOneBlob)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    const int status = bcbench::runBenchmarks<QApplication>(argc, argv, [] { databasePath(true); });
    return status != 0 || g_missed ? 1 : 0;
}
