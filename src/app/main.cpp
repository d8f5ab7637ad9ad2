// Brindlecast: a tray application that keeps a searchable archive of desktop notifications.

#include "app/AppDelegate.h"
#include "platform/Allocator.h"
#include "platform/SingleInstance.h"
#include "store/PreferencesStore.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    bc::Allocator::fixMmapAndTrimThresholds();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brindlecast"));
    QApplication::setOrganizationDomain(QStringLiteral("kiv.com"));
    QApplication::setApplicationVersion(QStringLiteral(BRINDLE_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    // One copy per user: a second one brings the first forward and leaves before it builds
    // anything. One that finds no running copy and no place to listen at, where a later copy
    // would find it, says why, naming each place it tried, and does not start.
    bc::SingleInstance instance;
    if (!instance.claim()) {
        if (instance.problem().isEmpty())
            return 0;
        std::fprintf(stderr, "brindlecast: %s\n", qPrintable(instance.problem()));
        return 1;
    }

    bc::AppDelegate delegate;
    QObject::connect(&instance, &bc::SingleInstance::activateRequested, &delegate,
        &bc::AppDelegate::activateFromAnotherInstance);
    QTimer::singleShot(0, &delegate, &bc::AppDelegate::applicationDidFinishLaunching);
    // Without a tray to click (some desktops have none), the archive window is the way in: it
    // opens at launch, or once the agreement has been accepted.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        const auto showArchive = [&delegate] {
            if (bc::PreferencesStore::shared().hasAcceptedEULA())
                delegate.showMainWindow();
        };
        QTimer::singleShot(0, &delegate, showArchive);
        QObject::connect(&bc::PreferencesStore::shared(), &bc::PreferencesStore::hasAcceptedEULAChanged, &delegate,
            [&delegate, showArchive] { QTimer::singleShot(0, &delegate, showArchive); });
    }
    app.exec();
    return 0;
}
