// Pictures of the preferences window's tabs, the excluded-apps sheet over a real archive with its
// confirmation, and the privacy notice, light and dark, for looking at them. Runs only when
// BC_SHOTS_DIR names a folder to write them to (the sheet and the dialog need a real display).

#include "support/ArchiveViewsFixture.h"
#include "support/TestUtil.h"

#include "app/AppDelegate.h"
#include "capture/NotificationListener.h"
#include "platform/Appearance.h"
#include "platform/L10n.h"
#include "platform/Updater.h"
#include "preferences/ExcludedAppsView.h"
#include "preferences/PreferencesView.h"
#include "preferences/PrivacyNoticeView.h"
#include "store/CofraStore.h"
#include "store/PreferencesStore.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

using namespace bc;

namespace {

// Runs the event loop until ms milliseconds have passed, each pass blocking at most 20 ms, so
// animations and posted events complete.
void settle(int ms = 300)
{
    QDeadlineTimer until(ms);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Settles, then grabs the whole primary screen (window id 0) into BC_SHOTS_DIR as name.png, so
// sheets and dialogs outside the view are captured too.
void saveScreen(const QString& name)
{
    settle();
    QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("BC_SHOTS_DIR") + "/" + name + ".png");
}

} // namespace

TEST(PreferencesShots, EveryTabTheSheetTheDialogAndTheNotice)
{
    if (qEnvironmentVariableIsEmpty("BC_SHOTS_DIR"))
        GTEST_SKIP() << "set BC_SHOTS_DIR to write screenshots";
    QDir().mkpath(qEnvironmentVariable("BC_SHOTS_DIR"));
    PreferencesStore::shared().setHasAcceptedEULA(true);
    // A realistic archive, so the excluded-apps sheet has apps to list.
    bcfixture::fillStore(CofraStore::shared(), bcfixture::realisticArchive(QDateTime::currentDateTime()));
    PreferencesStore::shared().setExcludedBundleIds({ QStringLiteral("org.gnome.Messages"), QStringLiteral("com.gone.app") });
    PreferencesStore::shared().setRetentionDays(7);
    PreferencesStore::shared().setOtpRetentionHours(4);

    AppDelegate::Options options;
    options.createTrayIcon = false;
    AppDelegate delegate(std::move(options));

    // Each picture is taken once in light mode and once in dark mode.
    for (const QString& mode : { QStringLiteral("light"), QStringLiteral("dark") }) {
        Appearance::apply(mode);
        delegate.showPreferences();
        auto* view = static_cast<PreferencesView*>(delegate.window(AppDelegate::WindowField::preferences));
        view->move(60, 60);
        // A round trip through Storage, with 400 ms for the 180 ms resize, before the General
        // picture.
        view->setSelectedTab(PrefTab::storage);
        settle(400);
        view->setSelectedTab(PrefTab::general);
        saveScreen(mode + "-general");
        for (PrefTab tab : { PrefTab::storage, PrefTab::privacy, PrefTab::permissions }) {
            view->setSelectedTab(tab);
            saveScreen(mode + "-" + rawValue(tab));
        }
        // Once the capture has looked for a notification centre and found none, as on this desktop.
        delegate.listener().startAXObserver();
        // The re-check makes the Permissions tab read the observer's no-source state.
        view->recheckAccessibility();
        saveScreen(mode + "-permissions-no-source");
        view->setSelectedTab(PrefTab::general);
        settle();
        view->setShowExcludedAppsSheet(true);
        ExcludedAppsView* sheet = view->excludedAppsSheet();
        // Waits for the sheet to load its app list before the picture.
        ASSERT_TRUE(bctest::waitUntil([&] { return !sheet->apps().isEmpty(); }));
        saveScreen(mode + "-excluded-apps");
        sheet->beginExclude(sheet->apps().at(2));
        saveScreen(mode + "-confirm");
        // Closes the visible confirmation so the sheet can be dismissed.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QMessageBox") && w->isVisible())
                w->close();
        settle();
        view->setShowExcludedAppsSheet(false);
        view->close();

        delegate.showPrivacyNotice();
        delegate.window(AppDelegate::WindowField::privacyNotice)->move(60, 60);
        saveScreen(mode + "-notice");
        delegate.closeWindow(AppDelegate::WindowField::privacyNotice);
    }
    // Leaves the appearance on automatic for the tests that follow.
    Appearance::apply("auto");
}
