#pragma once
// An archive window over an archive of its own in a temporary folder: settings, store and
// capture engine as the program has them, for the benchmarks of the window.

#include "archive/ContentView.h"
#include "capture/NotificationListener.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "store/PreferencesStore.h"
#include "support/fakes/FakeClock.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

namespace bcbench {

struct ArchiveWindowEnv {
    QTemporaryDir dir;
    bc::FakeClock clock;
    std::unique_ptr<bc::UserDefaults> defaults;
    std::unique_ptr<bc::CofraStore> store;
    std::unique_ptr<bc::PreferencesStore> prefs;
    bc::NotificationListener listener;

    ArchiveWindowEnv()
    {
        defaults = std::make_unique<bc::UserDefaults>(dir.path() + "/defaults.json");
        store = std::make_unique<bc::CofraStore>(dbPath(), *defaults, clock);
        prefs = std::make_unique<bc::PreferencesStore>(*defaults);
    }
    QString dbPath() const { return dir.path() + "/Brindlecast/cofra.db"; }
    // The archive opened again, as the next launch would.
    void reopenStore()
    {
        store.reset();
        store = std::make_unique<bc::CofraStore>(dbPath(), *defaults, clock);
    }
    // The window over the listener's page, at a usual size, shown and painted once.
    std::unique_ptr<bc::ContentView> openWindow()
    {
        auto view = std::make_unique<bc::ContentView>(listener, *store, *prefs, clock);
        view->resize(860, 640);
        view->show();
        QCoreApplication::processEvents();
        return view;
    }
};

} // namespace bcbench
