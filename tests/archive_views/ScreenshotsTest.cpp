// Pictures of the archive window in its main states, light and dark, for looking at it.
// Runs only when BC_SHOTS_DIR names a folder to write them to.

#include "support/ArchiveViewsFixture.h"
#include "support/TestUtil.h"

#include "archive/ArchiveActions.h"
#include "archive/ArchiveWindowState.h"
#include "archive/InlineBanner.h"
#include "archive/InlineBannerStrip.h"
#include "archive/ArchiveListView.h"
#include "archive/ContentView.h"
#include "archive/DateSelectionPopover.h"
#include "archive/SelectionBar.h"
#include "capture/NotificationListener.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "store/CofraStore.h"
#include "store/PreferencesStore.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <gtest/gtest.h>

using namespace bc;

namespace {

// Saves only this widget's own pixels, so separate popup windows are left out. The two event
// passes run the layout and paint work queued by the preceding model change before the grab.
void save(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("BC_SHOTS_DIR");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    w->grab().save(dir + "/" + name + ".png");
}

// Grabs the whole screen (window plus popups and sheets) when a real display is there.
void saveScreen(QWidget* w, const QString& name)
{
    // Five event passes of up to 30 ms each give popovers, previews and sheets, which open as
    // their own windows, time to appear. grabWindow(0) then captures the whole screen, so anything
    // else on the display is in the picture too.
    const QString dir = qEnvironmentVariable("BC_SHOTS_DIR");
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
    QScreen* s = w->screen();
    s->grabWindow(0).save(dir + "/" + name + ".png");
}

} // namespace

TEST(ArchiveWindowShots, AllStates)
{
    // With the variable empty the test is skipped. Nothing is written and nothing is checked.
    if (qEnvironmentVariableIsEmpty("BC_SHOTS_DIR"))
        GTEST_SKIP() << "set BC_SHOTS_DIR to write screenshots";
    // Creates the folder and any missing parents, so every later save has somewhere to write.
    QDir().mkpath(qEnvironmentVariable("BC_SHOTS_DIR"));
    const QDateTime now = QDateTime::currentDateTime();
    CofraStore& store = CofraStore::shared();
    // The shared store is filled once, before the loop, so the light and dark pictures show the
    // same rows.
    bcfixture::fillStore(store, bcfixture::realisticArchive(now));
    PreferencesStore::shared().setPrivacyApps({ bcfixture::privateBundleId() });

    // Each mode builds a fresh listener and view, so only the shared store and preferences carry
    // over from light to dark.
    for (const QString& mode : { QStringLiteral("light"), QStringLiteral("dark") }) {
        Appearance::apply(mode);
        NotificationListener listener;
        listener.setNotifications(store.fetch(500));
        ContentView view(listener);
        view.setWindowTitle("Brindlecast");
        view.resize(860, 640);
        view.show();
        view.activateWindow();
        ASSERT_TRUE(bctest::waitUntil([&] { return view.isVisible(); }));
        ArchiveWindowState& m = view.model();

        // Focuses the fourth fetched row and clicks the fourth row of the page.
        m.setFocusedNotifId(store.fetch(500).at(3).id);
        view.listView()->clickEntry(view.rowOf(m.page().at(3).id));
        save(&view, mode + "-flat");
        // The banner is dismissed right after its picture, so later pictures are taken without it.
        view.actions().showBanner(InlineBanner::notInstalled(m.page().at(5)));
        save(&view, mode + "-banner");
        view.bannerStrip().dismiss();

        m.setGroupMode(GroupMode::app);
        m.setCollapsedGroups({ "Calendar" });
        save(&view, mode + "-by-app");
        // Scrolls 260 into the grouped list, then back to 0, so the date picture starts at the
        // top.
        view.listView()->verticalScrollBar()->setValue(260);
        save(&view, mode + "-by-app-scrolled");
        view.listView()->verticalScrollBar()->setValue(0);

        m.setGroupMode(GroupMode::date);
        save(&view, mode + "-by-date");

        m.setGroupMode(GroupMode::none);
        m.enterSelectionMode();
        m.selectAll(QStringLiteral("Slack"));
        save(&view, mode + "-selection");

        // The offscreen platform has no real screen to grab, so the popover, preview and export
        // pictures are taken only on a display. Both branches leave selection mode.
        if (QGuiApplication::platformName() != "offscreen") {
            m.setShowDatePickerPopover(true);
            saveScreen(&view, mode + "-popover");
            m.setShowDatePickerPopover(false);
            m.exitSelectionMode();
            m.setFocusedNotifId(m.page().at(8).id);
            m.setShowPreview(true);
            saveScreen(&view, mode + "-preview");
            m.setShowPreview(false);
            m.setShowExportSheet(true);
            saveScreen(&view, mode + "-export");
            m.setShowExportSheet(false);
        } else {
            m.exitSelectionMode();
        }

        // Deep in a long list, paged there with the keyboard from a clicked row.
        QList<CapturedNotification> longer = store.fetch(500);
        // Each appended copy is taken by value and given a fresh uuid, so every row of the longer
        // list has an id of its own.
        for (CapturedNotification n : bcfixture::generatedPage(400, now.addDays(-2), 60)) {
            n.id = QUuid::createUuid();
            longer.append(n);
        }
        listener.setNotifications(longer);
        view.listView()->setFocus();
        view.listView()->clickEntry(view.rowOf(m.page().at(2).id));
        // Three PageDown and two Down presses go straight to the list view, starting from the row
        // clicked just before.
        for (int key : { Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_Down }) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(view.listView(), &press);
        }
        save(&view, mode + "-keyboard-paged");
        // Brings back the normal list and clears focus, so the no-results picture shows only the
        // empty search.
        listener.setNotifications(store.fetch(500));
        m.setFocusedNotifId(std::nullopt);
        m.setSearchText("zzz-no-match");
        save(&view, mode + "-no-results");
        m.setSearchText("");
        // The empty notification list is the state saved as "waiting".
        listener.setNotifications({});
        save(&view, mode + "-waiting");
    }
    // Once both modes are done, the appearance goes back to "auto".
    Appearance::apply("auto");
}
