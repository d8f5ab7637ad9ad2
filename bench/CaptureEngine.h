#pragma once
// A capture engine on an archive of its own in a temporary folder, with fake desktop services,
// and the main-loop waits the capture benchmarks share.

#include "capture/NotificationListener.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "store/DiagnosticsStore.h"
#include "store/PreferencesStore.h"
#include "support/fakes/FakeAccessibility.h"
#include "support/fakes/FakeWorkspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

namespace bcbench {

struct Engine {
    // archivePath empty: a new archive in a folder of the engine's own.
    Engine(const QString& usernotedDbPath, bc::Clock& clock, bc::FileWatcher* watcher, const QString& archivePath = {})
        : defaults(dir.path() + QStringLiteral("/defaults.json")) // the cursors are written to a file, as in the program
        , store(archivePath.isEmpty() ? dir.path() + QStringLiteral("/cofra.db") : archivePath, defaults, clock)
        , diagnostics(clock, [this]() -> bc::CofraStore& { return store; })
        , preferences(defaults)
    {
        bc::NotificationListener::Services s;
        s.store = &store;
        s.diagnostics = &diagnostics;
        s.preferences = &preferences;
        s.defaults = &defaults;
        s.clock = &clock;
        s.workspace = &workspace;
        s.accessibility = &accessibility;
        s.fileWatcher = watcher;
        s.usernotedDbPath = usernotedDbPath;
        s.legacyFolder = dir.path() + QStringLiteral("/none");
        listener = std::make_unique<bc::NotificationListener>(s);
    }

    bool logged(const QString& line) const
    {
        for (const auto& e : diagnostics.entries())
            if (e.message == line)
                return true;
        return false;
    }

    QTemporaryDir dir;
    bc::UserDefaults defaults;
    bc::CofraStore store;
    bc::DiagnosticsStore diagnostics;
    bc::PreferencesStore preferences;
    bc::FakeWorkspace workspace;
    bc::FakeAccessibility accessibility;
    std::unique_ptr<bc::NotificationListener> listener;
};

// Runs the main loop, idle between events as the program's is, until pred() holds (looked at
// every 2 ms) or the time is up.
inline bool spinUntil(const std::function<bool()>& pred, int timeoutMs)
{
    if (pred())
        return true;
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (pred() || elapsed.elapsed() > timeoutMs)
            loop.quit();
    });
    check.start(2);
    loop.exec();
    return pred();
}

inline bool waitIdle(bc::NotificationListener& listener, int timeoutMs = 600000)
{
    const bool idle = spinUntil([&] { return !listener.isBusy(); }, timeoutMs);
    QCoreApplication::processEvents();
    return idle;
}

} // namespace bcbench
