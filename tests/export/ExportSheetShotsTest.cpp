// Pictures of the export sheet in its states, light and dark, for looking at it.
// Runs only when BC_SHOTS_DIR names a folder to write them to.

#include "ExportTestUtil.h"

#include "export/ExportManager.h"
#include "export/ExportOptionsSheet.h"
#include "platform/Appearance.h"
#include "store/PreferencesStore.h"
#include "support/fakes/FakeAlerts.h"
#include "support/fakes/FakeSavePanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QSemaphore>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace bc;

namespace {

// Captures screenshots of a real export sheet in four states per appearance (ready, privacy,
// exporting and error), with fake alerts, a fake save panel and a manager whose CSV writer blocks
// on a semaphore. The blocked writer holds the sheet in its exporting state until the test
// releases the gate. The writer then returns a failure without writing anything, so the error row
// appears. The test is skipped unless the environment variable names an output folder.
class HeldManager : public ExportManager {
public:
    ExportResult exportCSV(const QList<CapturedNotification>&, bool, const QString&, const ExportPrivacy&) override
    {
        gate.acquire();
        return ExportResult::failure("Could not write CSV: Permission denied");
    }
    QSemaphore gate;
};

void save(QWidget* w, const QString& name)
{
    // Three event-loop passes let layout and style changes settle before the widget is grabbed.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    w->grab().save(qEnvironmentVariable("BC_SHOTS_DIR") + "/sheet-" + name + ".png");
}

} // namespace

TEST(ExportSheetShots, AllStates)
{
    if (qEnvironmentVariableIsEmpty("BC_SHOTS_DIR"))
        GTEST_SKIP() << "set BC_SHOTS_DIR to write screenshots";
    QDir().mkpath(qEnvironmentVariable("BC_SHOTS_DIR"));
    Alerts::setShared(std::make_unique<FakeAlerts>());
    auto panel = std::make_unique<FakeSavePanel>();
    FakeSavePanel* answers = panel.get();
    SavePanel::setShared(std::move(panel));
    auto manager = std::make_unique<HeldManager>();
    HeldManager* held = manager.get();
    ExportManager::setShared(std::move(manager));

    for (const QString mode : { "light", "dark" }) {
        Appearance::apply(mode);
        PreferencesStore::shared().setGlobalPrivacyMode(false);
        QWidget window;
        window.resize(800, 700);
        window.show();
        auto* sheet = new ExportOptionsSheet(bcexport::mixedNotifications(), [] {}, &window);
        sheet->open();
        save(sheet, mode + "-ready");
        PreferencesStore::shared().setGlobalPrivacyMode(true);
        sheet->includeHiddenBox()->click();
        save(sheet, mode + "-privacy");
        // The fake panel hands this path to the next request; the held writer fails without ever
        // opening it.
        answers->answers << "/nowhere/out.csv";
        sheet->exportButton()->click();
        save(sheet, mode + "-exporting");
        // Releasing the gate lets the blocked writer return its failure. waitForDone drains the
        // pool, and waitUntil then waits for the result to reach the sheet before the error shot.
        held->gate.release();
        QThreadPool::globalInstance()->waitForDone();
        bctest::waitUntil([&] { return !sheet->exportError().isEmpty(); });
        save(sheet, mode + "-error");
        delete sheet;
    }
    Appearance::apply("auto");
}
