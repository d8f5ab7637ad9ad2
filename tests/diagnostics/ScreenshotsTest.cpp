// Pictures of the diagnostics window, light and dark, for looking at it. Runs only when
// BC_SHOTS_DIR names a folder to write them to.

#include "DiagnosticsFixture.h"
#include "support/ArchiveViewsFixture.h"

#include "diagnostics/DatabaseSectionView.h"
#include "diagnostics/DiagnosticsView.h"
#include "diagnostics/LogListView.h"
#include "export/ExportOptionsSheet.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "store/CofraStore.h"

#include <QDir>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace bc;
using namespace bctest;

// Fills the shared archive and diagnostics store once, then for light and then dark builds a fresh
// window and saves its full, filtered, empty, minimum-size and export-sheet pictures into the
// chosen folder.
TEST(DiagnosticsWindowShots, LightAndDark)
{
    if (qEnvironmentVariableIsEmpty("BC_SHOTS_DIR"))
        GTEST_SKIP() << "set BC_SHOTS_DIR to write screenshots";
    const QString dir = qEnvironmentVariable("BC_SHOTS_DIR");
    // mkpath also creates any missing parent folders.
    QDir().mkpath(dir);
    CofraStore& archive = CofraStore::shared();
    // Each view below waits until the store's statistics report a nonzero count, so the archive
    // must be filled before the loop.
    bcfixture::fillStore(archive, bcfixture::realisticArchive(QDateTime::currentDateTime()));
    DiagnosticsStore& store = DiagnosticsStore::shared();
    store.log("AXObserver attached to notificationcenterui pid 4242", Level::success, Category::ax);
    store.log("File watcher active on WAL", Level::success, Category::usernoted);
    store.log("Poll timer active (30s interval)", Level::info, Category::usernoted);
    store.log("Cofra loaded — 31 notifications", Level::success, Category::cofra);
    store.log("Resuming from timestamp 763650000.0", Level::info, Category::usernoted);
    store.log("Legacy database not found", Level::warning, Category::legacy);
    store.log("Polling usernoted DB (ts: 763650000.0)", Level::activity, Category::usernoted);
    store.log("Found 2 new record(s)", Level::success, Category::usernoted);
    store.log("Captured notification from [Slack]", Level::success, Category::usernoted);
    // The right-to-left override and pop characters show how the log list draws such marks.
    store.log("Captured notification from [\u202Eevil\u202C Mail]", Level::success, Category::usernoted);
    store.log("Notification from [Reminders]", Level::success, Category::ax);
    // These two lines show how the list lays out messages far wider than the window.
    store.log(QString("A very long message that goes on and on ").repeated(12), Level::info, Category::system);
    store.log(QString(10000, u'x'), Level::warning, Category::system);
    store.log("Database integrity check passed", Level::success, Category::cofra);
    store.setCapturedTotal(31);
    store.setAxStatus("Active (pid 4242)");
    store.setDbStatus("Polling every 30s");
    store.setLastSeenRecId(1234);
    store.startPollCountdown();

    for (const QString& mode : { QStringLiteral("light"), QStringLiteral("dark") }) {
        // Set before the view is built on each pass.
        Appearance::apply(mode);
        // Built inside the loop, so each pass starts from a new window.
        DiagnosticsView view(store, archive);
        view.setWindowTitle("Brindlecast Diagnostics");
        view.resize(760, 640);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return store.cofraStats().totalCount > 0; }));
        // A condition that never holds turns waitUntil into a plain wait for its full limit,
        // letting the first layout settle.
        waitUntil([] { return false; }, 1300);
        view.grab().save(dir + "/diag-" + mode + ".png");
        // The usernoted category with the filter "slack" keeps the captured Slack line; "no such
        // thing" below matches nothing and shows the empty list.
        view.pillClicked(Category::usernoted);
        view.filterField()->setText("slack");
        waitUntil([] { return false; }, 100);
        view.grab().save(dir + "/diag-" + mode + "-filtered.png");
        view.filterField()->setText("no such thing");
        waitUntil([] { return false; }, 100);
        view.grab().save(dir + "/diag-" + mode + "-empty.png");
        view.filterField()->clear();
        // nullopt clears the category choice so later pictures show every line again.
        view.pillClicked(std::nullopt);
        // Both tasks may still be running when the minimum-size picture is taken; the wait below
        // lets them end before the export sheet opens.
        view.databaseSection()->verifyIntegrity();
        view.databaseSection()->copyReport();
        view.resize(680, 560);
        waitUntil([] { return false; }, 100);
        view.grab().save(dir + "/diag-" + mode + "-min.png");
        waitUntil([&] { return !view.databaseSection()->isCheckingIntegrity() && !view.databaseSection()->isCopyingReport(); });
        view.databaseSection()->showDataExport();
        waitUntil([] { return false; }, 100);
        view.databaseSection()->dataExportSheet()->grab().save(dir + "/diag-" + mode + "-export-sheet.png");
        view.databaseSection()->closeDataExport();
    }
    // Puts the appearance back to auto for the tests that follow.
    Appearance::apply("auto");
}
