/*
 * Integration tests for `NotificationListener` on fake shared Accessibility and Workspace
 * services. When the process is trusted and the notification center process is found, `start`
 * attaches an AX observer. The banner it reads ends up in `CofraStore`, in the `DiagnosticsStore`
 * counters and status, and in the listener's published list. Without trust, start is deferred,
 * logged once and no observer is made. A last test checks that `DesktopAccessibility` finds
 * process ids through the shared Workspace's running applications.
 */
#include "support/TestUtil.h"
#include "capture/AXObserver.h"
#include "capture/NotificationListener.h"
#include "store/CofraStore.h"
#include "store/DiagnosticsStore.h"
#include "support/fakes/FakeAccessibility.h"
#include "support/fakes/FakeWorkspace.h"

#include <gtest/gtest.h>

using namespace bc;

namespace {

// The listener finds the notification center process by this bundle id.
const QString kCenter = QStringLiteral("com.apple.notificationcenterui");

TEST(NotificationListenerAX, StartAttachesAndPublishesABanner)
{
    auto fake = std::make_unique<FakeAccessibility>();
    // A reference is kept before ownership moves into the shared slot, so the test can still fill
    // in processes and elements.
    FakeAccessibility& ax = *fake;
    Accessibility::setShared(std::move(fake));
    // The shared services are installed before the listener is built and started.
    Workspace::setShared(std::make_unique<FakeWorkspace>());

    ax.addProcess(kCenter, 4242);
    auto window = ax.element(4242, QStringLiteral("AXWindow"));
    auto banner = ax.element(4242, ax::kGroupRole, QStringLiteral("Reminders, Today"));
    banner->addChild(ax.element(4242, ax::kStaticTextRole, {}, QStringLiteral("Water the plants")));
    window->addChild(banner);
    ax.application(4242)->addWindow(window);

    NotificationListener listener;
    int changes = 0;
    QObject::connect(&listener, &NotificationListener::notificationsChanged, [&] { ++changes; });
    listener.start();
    EXPECT_TRUE(listener.hasAXObserver());
    // Capture runs asynchronously, so the test polls until the record is published.
    ASSERT_TRUE(bctest::waitUntil([&] { return listener.notifications().size() == 1; }));
    // The start-up catch-up publishes the archive's page as well.
    EXPECT_GE(changes, 1);
    EXPECT_EQ(listener.notifications()[0].appBundleId, QStringLiteral("reminders"));
    EXPECT_EQ(CofraStore::shared().count(), 1);
    EXPECT_EQ(DiagnosticsStore::shared().capturedTotal(), 1);
    // The status line names the process id that was found.
    EXPECT_EQ(DiagnosticsStore::shared().axStatus(), QStringLiteral("Active (pid 4242)"));

    listener.stopAXObserver();
    EXPECT_FALSE(listener.hasAXObserver());
    // Stopping leaves no observer scheduled with the fake.
    EXPECT_EQ(ax.scheduledObservers(), 0);
}

TEST(NotificationListenerAX, StartWithoutTrustDefers)
{
    auto fake = std::make_unique<FakeAccessibility>();
    fake->setTrusted(false);
    Accessibility::setShared(std::move(fake));
    Workspace::setShared(std::make_unique<FakeWorkspace>());

    NotificationListener listener;
    listener.start();
    // A second `start` while permission is still missing must not log the deferral again.
    listener.start();
    ASSERT_TRUE(bctest::waitUntil([] { return !DiagnosticsStore::shared().entries().isEmpty(); }));
    // Lets queued log entries land before they are counted.
    QCoreApplication::processEvents();
    // The database layers start and log too; the deferral is logged once.
    int deferred = 0;
    for (const auto& entry : DiagnosticsStore::shared().entries())
        deferred += entry.message == QStringLiteral("AXObserver deferred — Accessibility not yet granted");
    EXPECT_EQ(deferred, 1);
    EXPECT_EQ(DiagnosticsStore::shared().axStatus(), QStringLiteral("Waiting for Accessibility permission"));
    EXPECT_FALSE(listener.hasAXObserver());
}

TEST(DesktopAccessibility, FindsProcessesThroughTheWorkspace)
{
    auto ws = std::make_unique<FakeWorkspace>();
    FakeWorkspace& workspace = *ws;
    Workspace::setShared(std::move(ws));

    DesktopAccessibility ax;
    EXPECT_TRUE(ax.isProcessTrusted());
    EXPECT_TRUE(ax.requestTrust());
    EXPECT_FALSE(ax.processIdForBundleId(kCenter).has_value());
    EXPECT_EQ(ax.createObserver(1, {}), nullptr);
    // Without a real accessibility layer, no observer is created and the application reports no
    // windows.
    EXPECT_FALSE(ax.createApplication(1)->windows().has_value());

    // Two running apps share the bundle id, with pids 77 and 78. The first in list order gives the
    // answer.
    workspace.setRunningApps({ { QStringLiteral("org.example.a"), QString(), 5, {} }, { kCenter, QString(), 77, {} }, { kCenter, QString(), 78, {} } });
    EXPECT_EQ(ax.processIdForBundleId(kCenter), 77);
}

} // namespace
