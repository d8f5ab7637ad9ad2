#pragma once
// A capture engine wired to its own archive, settings, diagnostics, clock and workspace in the
// test's temporary folders.

#include "capture/NotificationListener.h"
#include "platform/FakeAccessibility.h"
#include "platform/FakeWorkspace.h"
#include "platform/Clock.h"
#include "platform/FileWatcher.h"
#include "platform/Paths.h"
#include "platform/Time2001.h"
#include "support/TestUtil.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "store/DiagnosticsStore.h"
#include "store/PreferencesStore.h"
#include "support/NotificationDbBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>
#include <memory>

namespace bctest {

inline bc::RunningApp runningApp(const QString& bundleId, const QString& name, qint64 pid)
{
    bc::RunningApp app;
    app.bundleId = bundleId;
    app.localizedName = name;
    app.pid = pid;
    return app;
}

class CaptureTest : public testing::Test {
protected:
    // Settings live in a file of the temporary config folder, like the real ones.
    bc::UserDefaults defaults { bc::UserDefaults::standardPath() };
    bc::FakeClock clock { QDateTime::fromSecsSinceEpoch(1700000000) };
    std::unique_ptr<bc::CofraStore> store = makeStore();
    bc::DiagnosticsStore diagnostics { clock, [this]() -> bc::CofraStore& { return *store; } };
    bc::PreferencesStore preferences { defaults };
    bc::FakeWorkspace workspace;
    bc::FakeAccessibility accessibility;
    bc::FakeFileWatcher fakeWatcher;

    std::unique_ptr<bc::CofraStore> makeStore()
    {
        return std::make_unique<bc::CofraStore>(bc::paths::archiveDatabase(), defaults, clock);
    }

    bc::NotificationListener::Services services(bc::FileWatcher* watcher = nullptr)
    {
        bc::NotificationListener::Services s;
        s.store = store.get();
        s.diagnostics = &diagnostics;
        s.preferences = &preferences;
        s.defaults = &defaults;
        s.clock = &clock;
        s.workspace = &workspace;
        s.accessibility = &accessibility;
        s.fileWatcher = watcher ? watcher : &fakeWatcher;
        return s;
    }

    std::unique_ptr<bc::NotificationListener> makeListener(bc::FileWatcher* watcher = nullptr)
    {
        return std::make_unique<bc::NotificationListener>(services(watcher));
    }

    // Seconds since 2001 of the fake clock's now, minus some seconds.
    double secondsAgo(double seconds) const { return clock.now2001() - seconds; }

    QStringList logMessages() const
    {
        QStringList out;
        for (const auto& e : diagnostics.entries())
            out.prepend(e.message); // the log is newest first
        return out;
    }
};

} // namespace bctest
