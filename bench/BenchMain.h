#pragma once
// The main function every benchmark program shares: the Qt application object first, then
// Google Benchmark; `prepare` builds what the benchmarks share before the first of them runs.

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>
#include <benchmark/benchmark.h>
#include <functional>

namespace bcbench {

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

template <typename Application>
int runBenchmarks(int argc, char** argv, const std::function<void()>& prepare = {})
{
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (prepare)
        prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bcbench
