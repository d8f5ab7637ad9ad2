#pragma once
// The main function every benchmark program shares: the Qt application object first, then
// Google Benchmark; `prepare` builds what the benchmarks share before the first of them runs.
//
// Targets: a benchmark states its limits with atMost() (on its real time per iteration or on one
// of its counters); each figure is printed beside its limit as the runs are reported. A program
// whose figure misses its limit, or whose benchmark stopped with an error (SkipWithError, which
// the benchmarks also use to say that a target was missed), ends with exit status 1, so
// `make bench` fails.

#include "platform/Allocator.h"

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace bcbench {

// The figure of a target that is the benchmark's real time per iteration, in milliseconds.
inline constexpr const char* kRealMs = "real_ms";
// Its CPU time per iteration, in milliseconds: for work done on one thread without waiting for
// files or other threads, where it is what the work itself costs, while the real time also
// counts waits for a CPU when the machine is busy with other work.
inline constexpr const char* kCpuMs = "cpu_ms";

struct Target {
    std::string benchmark; // the benchmark's name as registered, without its arguments
    std::string figure;    // kRealMs, kCpuMs or the name of one of its counters
    double limit = 0;
};

inline std::vector<Target>& targets()
{
    static std::vector<Target> list;
    return list;
}

// CPU time of the calling thread in ms: what the work itself cost, apart from waiting for a CPU
// on a busy machine.
inline double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Declares that `figure` of every run of `benchmark` must be at most `limit`. Returns true, so a
// benchmark file can declare its targets in static initialisers beside BENCHMARK().
inline bool atMost(std::string benchmark, std::string figure, double limit)
{
    targets().push_back({ std::move(benchmark), std::move(figure), limit });
    return true;
}

// Figures beside their limits, and what was missed.
class TargetReporter : public benchmark::ConsoleReporter {
public:
    TargetReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                m_missed.push_back(run.benchmark_name() + ": " + run.error_message);
                continue;
            }
            if (run.run_type != Run::RT_Iteration)
                continue;
            for (const Target& t : targets()) {
                if (t.benchmark != run.run_name.function_name)
                    continue;
                double value = 0;
                if (t.figure == kRealMs) {
                    value = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
                } else if (t.figure == kCpuMs) {
                    value = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
                } else if (auto it = run.counters.find(t.figure); it != run.counters.end()) {
                    value = it->second.value;
                } else {
                    m_missed.push_back(run.benchmark_name() + ": no figure " + t.figure);
                    continue;
                }
                const bool met = value <= t.limit;
                std::printf("  target %s %s: %.3g (at most %.3g) %s\n", run.benchmark_name().c_str(), t.figure.c_str(),
                    value, t.limit, met ? "met" : "MISSED");
                if (!met)
                    m_missed.push_back(run.benchmark_name() + ": " + t.figure + " " + std::to_string(value)
                        + " above " + std::to_string(t.limit));
            }
        }
        std::fflush(stdout);
    }

    const std::vector<std::string>& missed() const { return m_missed; }

private:
    std::vector<std::string> m_missed;
};

// For benchmarks of windows: the offscreen platform unless the caller chose one, and a
// temporary home and data folders, so that nothing touches the user's own files.
inline void useOffscreenAndTemporaryHome()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
}

// The folders of what a benchmark program keeps for its whole run (archives behind stores made
// once and never freed, as the program's own shared ones are), removed when the benchmarks are
// done: a run leaves nothing in the temporary folder.
inline QStringList& foldersOfTheRun()
{
    static QStringList folders;
    return folders;
}
inline void removeWhenTheRunEnds(const QString& folder) { foldersOfTheRun().append(folder); }
inline void removeFoldersOfTheRun()
{
    for (const QString& folder : std::as_const(foldersOfTheRun()))
        QDir(folder).removeRecursively();
}

template <typename Application>
int runBenchmarks(int argc, char** argv, const std::function<void()>& prepare = {})
{
    // The allocator as the program sets it up (src/app/main.cpp), so that what a benchmark
    // measures of memory and page faults is what the program meets.
    bc::Allocator::fixMmapAndTrimThresholds();
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (prepare)
        prepare();
    TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    removeFoldersOfTheRun();
    if (reporter.missed().empty())
        return 0;
    std::fprintf(stderr, "targets missed:\n");
    for (const std::string& m : reporter.missed())
        std::fprintf(stderr, "  %s\n", m.c_str());
    return 1;
}

} // namespace bcbench
