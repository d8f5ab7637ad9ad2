// The three export writers on a large archive, and the export sheet's effect on the window:
//  - CSV of 100,000 notifications from the archive file: the store's fetch and the CSV file,
//    beside the sqlite3 shell's ".mode csv" of the same six columns from the same file into a
//    file, both on one processor, in alternating rounds, best against best (targets: the whole
//    export, synced, at most 1 s; the same work as the shell's at most 1.5 times its time);
//  - the text report of 100,000 (target: at most 1 s);
//  - the PDF report of 10,000 (target: at most 2 s), with pages per second and the peak memory
//    the export adds, also with emoji in every fifth title;
//  - the memory a CSV file and a text report of 1,000,000 notifications add to the rows already
//    in memory (target: at most 32 MB each);
//  - the main loop's longest gap while the sheet exports 100,000 rows to CSV (target: 50 ms).
// The notifications come from a real archive database through CofraStore::fetch; files are
// written to a temporary folder.

#include "ArchiveSeeder.h"
#include "BenchMain.h"
#include "MainLoopProbe.h"
#include "ProcessMemory.h"
#include "SqliteShell.h"

#include "export/CsvWriter.h"
#include "export/ExportChunks.h"
#include "export/ExportDates.h"
#include "export/ExportManager.h"
#include "export/ExportOptionsSheet.h"
#include "export/PdfReportWriter.h"
#include "platform/Clock.h"
#include "platform/Time2001.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "support/fakes/FakeSavePanel.h"
#include "support/fakes/FakeWorkspace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <random>
#include <time.h>
#include <unistd.h>

using namespace bc;

namespace {

constexpr int kRows = 100000;
constexpr int kPdfRows = 10000;
constexpr int kMemoryRows = 1000000;

struct Archive {
    QTemporaryDir dir;
    QString path;
    UserDefaults defaults; // memory only
    std::unique_ptr<CofraStore> store;
    QList<CapturedNotification> rows; // the newest 100,000, as a window would hold them
    ExportPrivacy privacy;
};

// Texts as notifications carry them: names, titles, bodies of varying length with quotes,
// separators and line breaks now and then, and some non-Latin text.
Archive& archive()
{
    static Archive* a = [] {
        auto* a = new Archive;
        bcbench::removeWhenTheRunEnds(a->dir.path());
        a->path = a->dir.filePath(QStringLiteral("Brindlecast/cofra.db"));
        a->store = std::make_unique<CofraStore>(a->path, a->defaults, Clock::system());
        static const char* apps[][2] = { { "com.apple.mail", "Mail" }, { "com.tinyspeck.slackmacgap", "Slack" },
            { "com.apple.MobileSMS", "Messages" }, { "com.apple.iCal", "Calendar" }, { "com.example.bank", "Bank" },
            { "net.whatsapp.WhatsApp", "WhatsApp" }, { "com.apple.reminders", "Reminders" },
            { "com.microsoft.teams2", "Microsoft Teams" }, { "org.telegram.desktop", "Telegram" },
            { "com.apple.FaceTime", "FaceTime" }, { "com.spotify.client", "Spotify" }, { "com.apple.news", "News" } };
        static const char* bodies[] = { "See you at 8; bring the \"good\" cake",
            "Your parcel is on its way and should arrive tomorrow between 9:00 and 13:00.",
            "Line one of the message\nand its second line", "Ok", "",
            "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBA\xD0\xB0\xD0\xBA \xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB0?",
            "Meeting moved to room 4, see the updated invitation for the new dial-in details and agenda." };
        {
            bcbench::ArchiveSeeder seeder(a->path);
            std::mt19937 rng(42);
            const double now = Clock::system().now2001();
            for (int i = 0; i < kRows; ++i) {
                const auto& app = apps[rng() % 12];
                seeder.insert(i + 1, app[0], app[1],
                    QByteArray("Message ") + QByteArray::number(i) + (i % 7 ? "" : " from Anna; re: plans"), bodies[rng() % 7],
                    now - 45.0 * i, i % 5000 == 0);
            }
        }
        a->store->checkpoint();
        a->rows = a->store->fetch(kRows);
        a->privacy.privacyApps = { QStringLiteral("com.example.bank") };
        std::printf("archive: %lld notifications loaded\n", static_cast<long long>(a->rows.size()));
        std::fflush(stdout);
        return a;
    }();
    return *a;
}

// CPU time of this process so far (every thread, user and system), in ms.
double processCpuMs()
{
    timespec t {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The CSV comparison with the shell goes in rounds; in each, the shell's runs and ours, the side
// that goes first turning from round to round.
constexpr int kCsvRounds = 6;
constexpr int kCsvRuns = 3; // of each side in a round

// The same six columns, in the same order, through the shell's CSV mode: each run's output alone
// in `file`, made empty before the statement (".once"), as ours is. One session: its first
// statement, which reads the archive into the shell's cache where ours is already warm, is left
// out. The shell's timer counts the statement only, not the making of the file empty.
QList<bcbench::ShellTime> shellCsvRuns(const Archive& a, const QString& file)
{
    const QString sql = QStringLiteral(".once '") + file + QStringLiteral("'\n"
        "SELECT strftime('%Y-%m-%d', timestamp + 978307200, 'unixepoch', 'localtime'),"
        " strftime('%H:%M:%S', timestamp + 978307200, 'unixepoch', 'localtime'),"
        " app_name, bundle_id, title, body FROM notifications ORDER BY pinned DESC, timestamp DESC LIMIT 100000;");
    QList<bcbench::ShellTime> runs = bcbench::shellRuns(a.path, sql, ".mode csv\n", kCsvRuns + 1);
    if (runs.size() != kCsvRuns + 1)
        return {};
    runs.removeFirst();
    return runs;
}

struct CsvRun {
    double realMs = -1;
    double cpuMs = -1;
    double fetchMs = -1;
    qsizetype rows = 0;
};

// One run of ours doing what the shell's does: the store's fetch of the rows and the export's CSV
// writer, its pieces written into a file already open and made empty, left to the system to write
// out as the shell's is. The list is freed inside the timing: that is part of our work.
CsvRun csvIntoOpenFile(Archive& a, QFile& file)
{
    CsvRun run;
    const double cpu0 = processCpuMs();
    QElapsedTimer timer;
    timer.start();
    bool written = false;
    {
        const QList<CapturedNotification> fetched = a.store->fetch(kRows);
        run.fetchMs = double(timer.nsecsElapsed()) / 1e6;
        run.rows = fetched.size();
        ExportDates dates;
        const ExportSink sink = [&file](QByteArrayView bytes) { return file.write(bytes.data(), bytes.size()) == bytes.size(); };
        written = CsvWriter::write(sink, fetched, false, a.privacy, dates) && file.flush();
    }
    run.realMs = double(timer.nsecsElapsed()) / 1e6;
    run.cpuMs = processCpuMs() - cpu0;
    if (!written)
        run.realMs = -1;
    return run;
}

// fsync() of a file, in ms; -1 when it failed.
double timedSync(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    QElapsedTimer timer;
    timer.start();
    const bool synced = ::fsync(fd) == 0;
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    ::close(fd);
    return synced ? ms : -1;
}

// From the archive file to the CSV file: the store's fetch of the rows and the writer, against the
// shell's query of the same columns written as CSV into a file, like with like:
//  - both on one processor (SameProcessor), their runs in alternating rounds, which side goes first
//    turning from round to round, so a slow stretch of the machine does not fall on one side only;
//  - the same work: a warm connection, the rows read and written as CSV into a file emptied before
//    the run and not synced (the shell never syncs its output);
//  - best run against best run, in real time (the target) and in CPU time.
// The export itself also syncs the file before it takes the destination's place. That sync is
// timed apart (sync_ms: fsync() of our file after each round's runs, the best of the rounds), and
// each round ends with one whole export as the user runs it (fetch, CSV, sync, rename): that is
// the benchmark's time per iteration, which the absolute target judges (its CPU column is the
// whole round's work on our side).
void BM_ExportCsv100k(benchmark::State& state)
{
    Archive& a = archive();
    const bcbench::SameProcessor here;
    const QString ours = a.dir.filePath(QStringLiteral("ours.csv"));
    const QString shells = a.dir.filePath(QStringLiteral("shell.csv"));
    const QString out = a.dir.filePath(QStringLiteral("export.csv"));
    QFile file(ours);
    // The first run of a process brings its memory in; the shell's sessions leave theirs out too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || csvIntoOpenFile(a, file).realMs < 0) {
        state.SkipWithError("the CSV file could not be written");
        return;
    }
    file.close();
    CsvRun best; // the run of the best real time
    double bestCpuMs = -1;
    QList<bcbench::ShellTime> shellAll;
    double bestSyncMs = -1;
    qsizetype rows = 0;
    int round = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + round) % 2 == 0) {
                const QList<bcbench::ShellTime> shell = shellCsvRuns(a, shells);
                if (shell.isEmpty()) {
                    state.SkipWithError("the sqlite3 shell is missing or failed: the target cannot be checked");
                    return;
                }
                shellAll += shell;
                // Its file on disk before the next run of either side, as ours is below.
                timedSync(shells);
            } else {
                for (int i = 0; i < kCsvRuns; ++i) {
                    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                        state.SkipWithError("the CSV file could not be opened");
                        return;
                    }
                    const CsvRun run = csvIntoOpenFile(a, file);
                    file.close();
                    if (run.realMs < 0) {
                        state.SkipWithError("the CSV file could not be written");
                        return;
                    }
                    rows = run.rows;
                    if (best.realMs < 0 || run.realMs < best.realMs)
                        best = run;
                    bestCpuMs = bestCpuMs < 0 ? run.cpuMs : std::min(bestCpuMs, run.cpuMs);
                }
                const double syncMs = timedSync(ours);
                if (syncMs >= 0)
                    bestSyncMs = bestSyncMs < 0 ? syncMs : std::min(bestSyncMs, syncMs);
            }
        }
        // The export as the user runs it, synced and in the destination's place.
        QElapsedTimer timer;
        timer.start();
        const ExportResult r = ExportManager::shared().exportCSV(a.store->fetch(kRows), false, out, a.privacy);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!r.isSuccess()) {
            state.SkipWithError(qPrintable(r.message()));
            return;
        }
        ++round;
    }
    state.counters["rows"] = double(rows);
    state.counters["bytes"] = double(QFileInfo(out).size());
    state.counters["shell_bytes"] = double(QFileInfo(shells).size());
    // Our best run and the shell's, and the two parts of ours, for where the time goes.
    state.counters["fetch_and_csv_ms"] = best.realMs;
    state.counters["of_which_fetch_ms"] = best.fetchMs;
    state.counters["of_which_write_ms"] = best.realMs - best.fetchMs;
    const bcbench::ShellTime shellBest = bcbench::bestOf(shellAll);
    state.counters["sqlite3_csv_ms"] = shellBest.realMs;
    state.counters["times_sqlite3"] = shellBest.realMs > 0 ? best.realMs / shellBest.realMs : 1e9;
    // The same in CPU time (user and system, ours and the shell's).
    state.counters["cpu_ms"] = bestCpuMs;
    state.counters["sqlite3_cpu_ms"] = shellBest.cpuMs;
    state.counters["cpu_times_sqlite3"] = shellBest.cpuMs > 0 ? bestCpuMs / shellBest.cpuMs : 1e9;
    // What the export adds by syncing the file, apart from the comparison.
    state.counters["sync_ms"] = bestSyncMs;
    state.counters["processor"] = here.processor();
    QFile::remove(ours);
    QFile::remove(shells);
}
BENCHMARK(BM_ExportCsv100k)->Unit(benchmark::kMillisecond)->Iterations(kCsvRounds)->UseManualTime();
// The whole export (fetch, CSV, sync) within a second; the same work as the shell's in at most
// 1.5 times its time.
[[maybe_unused]] const bool kCsvTargets = bcbench::atMost("BM_ExportCsv100k", bcbench::kRealMs, 1000)
    && bcbench::atMost("BM_ExportCsv100k", "times_sqlite3", 1.5);

void BM_ExportText100k(benchmark::State& state)
{
    Archive& a = archive();
    const QString out = a.dir.filePath(QStringLiteral("export.txt"));
    for (auto _ : state) {
        const ExportResult r = ExportManager::shared().exportText(a.rows, false, out, a.privacy);
        if (!r.isSuccess()) {
            state.SkipWithError(qPrintable(r.message()));
            break;
        }
    }
    state.counters["rows"] = double(a.rows.size());
    state.counters["bytes"] = double(QFileInfo(out).size());
}
BENCHMARK(BM_ExportText100k)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
[[maybe_unused]] const bool kTextTarget = bcbench::atMost("BM_ExportText100k", bcbench::kRealMs, 1000);

// One timed export, and the most resident memory it added to what the process held before it,
// kept in `peakAddedKb` across iterations; false (the benchmark stopped with the reason) when the
// peak could not be reset or the export failed.
bool exportWithPeakMemory(benchmark::State& state, long long& peakAddedKb, const std::function<ExportResult()>& run)
{
    state.PauseTiming();
    if (!bcbench::resetPeakMemory()) {
        state.SkipWithError("cannot reset the peak resident memory");
        return false;
    }
    const long long before = bcbench::procStatusKb("VmRSS:");
    state.ResumeTiming();
    const ExportResult r = run();
    state.PauseTiming();
    peakAddedKb = std::max(peakAddedKb, bcbench::procStatusKb("VmHWM:") - before);
    state.ResumeTiming();
    if (!r.isSuccess()) {
        state.SkipWithError(qPrintable(r.message()));
        return false;
    }
    return true;
}

// What an export of a million rows adds to the memory the rows already take: the file goes out in
// pieces, so this stays small whatever the number of rows. The rows are the archive's, ten times
// over (their texts shared, as a window's copies of a list are).
void BM_ExportMemory1M(benchmark::State& state)
{
    Archive& a = archive();
    const bool csv = state.range(0) == 0;
    QList<CapturedNotification> rows;
    rows.reserve(kMemoryRows);
    while (rows.size() < kMemoryRows)
        rows += a.rows.mid(0, kMemoryRows - rows.size());
    const QString out = a.dir.filePath(csv ? QStringLiteral("million.csv") : QStringLiteral("million.txt"));
    long long peakAddedKb = 0;
    for (auto _ : state) {
        const bool done = exportWithPeakMemory(state, peakAddedKb, [&] {
            return csv ? ExportManager::shared().exportCSV(rows, false, out, a.privacy)
                       : ExportManager::shared().exportText(rows, false, out, a.privacy);
        });
        if (!done)
            break;
    }
    state.SetLabel(csv ? "csv" : "txt");
    state.counters["rows"] = double(rows.size());
    state.counters["file_MiB"] = double(QFileInfo(out).size()) / 1048576.0;
    state.counters["peak_added_MiB"] = double(peakAddedKb) / 1024.0;
    std::printf("%s of %lld rows: %.0f MiB file, peak memory added %.1f MiB (target 32)\n", csv ? "CSV" : "text report",
        static_cast<long long>(rows.size()), double(QFileInfo(out).size()) / 1048576.0, double(peakAddedKb) / 1024.0);
    std::fflush(stdout);
    QFile::remove(out);
}
BENCHMARK(BM_ExportMemory1M)->Arg(0)->Arg(1)->ArgName("text")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
[[maybe_unused]] const bool kMemoryTarget = bcbench::atMost("BM_ExportMemory1M", "peak_added_MiB", 32);

void BM_ExportPdf10k(benchmark::State& state)
{
    Archive& a = archive();
    QList<CapturedNotification> rows = a.rows.mid(0, kPdfRows);
    // With emoji in every fifth title, the glyphs drawn are logged and the document's character
    // maps completed at its end.
    if (state.range(0))
        for (qsizetype i = 0; i < rows.size(); i += 5) {
            const char32_t emoji = 0x1F600 + char32_t(i / 5 % 80);
            rows[i].title += QLatin1Char(' ') + QString::fromUcs4(&emoji, 1);
        }
    const QString out = a.dir.filePath(QStringLiteral("export.pdf"));
    int pages = 0;
    {
        ExportDates dates;
        PdfReportWriter::render(PdfReportWriter::rows(rows, false, a.privacy), dates, QDateTime::currentDateTime(), &pages);
    }
    long long peakAddedKb = 0;
    for (auto _ : state) {
        if (!exportWithPeakMemory(state, peakAddedKb, [&] { return ExportManager::shared().exportPDF(rows, false, out, a.privacy); }))
            break;
    }
    state.counters["rows"] = double(rows.size());
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_added_MiB"] = double(peakAddedKb) / 1024.0;
    state.counters["file_KiB"] = double(QFileInfo(out).size()) / 1024.0;
}
BENCHMARK(BM_ExportPdf10k)->Arg(0)->Arg(1)->ArgName("emoji")->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
[[maybe_unused]] const bool kPdfTarget = bcbench::atMost("BM_ExportPdf10k", bcbench::kRealMs, 2000);

// The archive window's sheet exporting the whole list to CSV: the save panel answers at once (it
// is the user's part), the writer runs on its worker thread, and the probe measures how long the
// main loop is held from the press of Export until the sheet shows its result.
void BM_SheetCsvMainLoopGap(benchmark::State& state)
{
    Archive& a = archive();
    auto panel = std::make_unique<FakeSavePanel>();
    FakeSavePanel* answers = panel.get();
    SavePanel::setShared(std::move(panel));
    QWidget window;
    window.resize(800, 600);
    window.show();
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* sheet = new ExportOptionsSheet(a.rows, [] {}, &window);
        sheet->open();
        QCoreApplication::processEvents();
        answers->answers << a.dir.filePath(QStringLiteral("sheet.csv"));
        bcbench::MainLoopProbe probe(20);
        state.ResumeTiming();
        QMetaObject::invokeMethod(sheet, [sheet] { sheet->runExport(); }, Qt::QueuedConnection);
        const bool done = probe.runUntil([sheet] { return sheet->exportDone() || !sheet->exportError().isEmpty(); }, 60000);
        state.PauseTiming();
        longest = std::max(longest, probe.longestGapMs());
        if (!done || !sheet->exportDone()) {
            state.SkipWithError("the export did not finish");
            delete sheet;
            break;
        }
        delete sheet;
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = longest;
    state.counters["rows"] = double(a.rows.size());
}
BENCHMARK(BM_SheetCsvMainLoopGap)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
[[maybe_unused]] const bool kGapTarget = bcbench::atMost("BM_SheetCsvMainLoopGap", "longest_gap_ms", 50);

} // namespace

int main(int argc, char** argv)
{
    bcbench::useOffscreenAndTemporaryHome();
    return bcbench::runBenchmarks<QApplication>(argc, argv, [] {
        Workspace::setShared(std::make_unique<FakeWorkspace>());
        archive();
    });
}
