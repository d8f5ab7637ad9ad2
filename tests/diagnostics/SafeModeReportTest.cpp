// In safe mode no notification title or body that the capture engine took in - through the
// Accessibility layer, the system database's poll, the legacy import or the start-up catch-up -
// reaches the exported diagnostics report.

#include "DiagnosticsFixture.h"
#include "capture/CaptureFixture.h"

#include "capture/NotificationListener.h"
#include "diagnostics/DatabaseSectionView.h"
#include "support/fakes/FakeSavePanel.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace bctest;
using Blob = bctest::UsernotedBlob;

namespace {

const QString kCenter = QStringLiteral("com.apple.notificationcenterui");

class SafeModeReportTest : public CaptureTest {
protected:
    QStringList secrets;

    // A title and a body nobody else writes, remembered for the search.
    std::pair<QString, QString> secret(const QString& path)
    {
        const QString title = QStringLiteral("TITLE-%1-%2").arg(path).arg(secrets.size());
        const QString body = QStringLiteral("BODY-%1-%2 [with] brackets").arg(path).arg(secrets.size());
        secrets << title << body;
        return { title, body };
    }

    QString exportReport(bool includeContent)
    {
        auto fake = std::make_unique<bc::FakeSavePanel>();
        const QString path = out.path() + (includeContent ? "/full.txt" : "/safe.txt");
        fake->answers = { path };
        bc::SavePanel::setShared(std::move(fake));
        bc::DatabaseSectionView section(diagnostics, *store);
        section.setIncludeNotifContent(includeContent);
        section.exportReport();
        EXPECT_TRUE(waitUntil([&] { return !section.isExportingReport(); }, 10000));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    }

    QTemporaryDir out;
};

} // namespace

TEST_F(SafeModeReportTest, NoCapturedTitleOrBodyReachesTheSafeReport)
{
    // Waiting in both system databases before the program starts: the catch-up takes them.
    UsernotedDbBuilder db(usernotedPathInHome());
    db.addApp(1, QStringLiteral("com.example.Notes"));
    auto [t1, b1] = secret("catchup-db");
    db.addRecord(1, 1, Blob::request(t1, b1, QStringLiteral("SUBTITLE-catchup")), secondsAgo(3600));
    secrets << "SUBTITLE-catchup";
    LegacyDbBuilder legacy(legacyFolderInHome() + "/db.db");
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    auto [t2, b2] = secret("catchup-legacy");
    legacy.addNotification(10, 1, LegacyBlob::notification(t2, b2, secondsAgo(1800)));

    // A banner on screen when capture starts: the Accessibility layer reads it.
    accessibility.addProcess(kCenter, 4242);
    auto window = accessibility.element(4242, QStringLiteral("AXWindow"));
    auto [t3, b3] = secret("ax-banner");
    auto banner = accessibility.element(4242, bc::ax::kGroupRole, QStringLiteral("Reminders, now"));
    banner->addChild(accessibility.element(4242, bc::ax::kStaticTextRole, {}, t3));
    banner->addChild(accessibility.element(4242, bc::ax::kStaticTextRole, {}, b3));
    window->addChild(banner);
    accessibility.application(4242)->addWindow(window);

    auto listener = makeListener();
    listener->start();
    ASSERT_TRUE(waitUntil([&] { return listener->hasPollTimer(); }));
    ASSERT_TRUE(waitIdle(*listener));
    ASSERT_TRUE(waitUntil([&] { return store->count() >= 3; })) << store->count();

    // Arriving while it runs: the poll, the legacy import and one more Accessibility capture.
    auto [t4, b4] = secret("poll");
    db.addRecord(2, 1, Blob::request(t4, b4), clock.now2001());
    listener->pollUsernoted();
    auto [t5, b5] = secret("legacy");
    legacy.addNotification(11, 1, LegacyBlob::notification(t5, b5, clock.now2001()));
    listener->pollLegacy();
    auto [t6, b6] = secret("ax-capture");
    bc::CapturedNotification n;
    n.appBundleId = "messages";
    n.appName = "Messages";
    n.title = t6;
    n.body = b6;
    n.timestamp = clock.now();
    listener->captureAX(n);
    // The polls read and store on a worker.
    ASSERT_TRUE(waitIdle(*listener));
    ASSERT_EQ(store->count(), 6);

    // Each path that logs a capture did log one.
    const QStringList log = logMessages();
    EXPECT_TRUE(log.contains("Captured notification from [Notes]")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("Notification from [Mail]"));
    EXPECT_TRUE(log.contains("Notification from [Reminders]"));
    EXPECT_TRUE(log.contains("Notification from [Messages]"));

    const QString safe = exportReport(false);
    ASSERT_TRUE(safe.contains("Mode:       safe (notification content masked)"));
    for (const QString& s : secrets)
        EXPECT_FALSE(safe.contains(s)) << s.toStdString() << " is in the safe report";
    EXPECT_TRUE(safe.contains("] [DB      ] Captured notification from [Notes]"));
    EXPECT_TRUE(safe.contains("] [AX      ] Notification from [Messages]"));
}

TEST_F(SafeModeReportTest, MessagesThatCarryContentAreMaskedToTheirApp)
{
    // Lines in the forms safe mode is made for, should a capture layer ever log content.
    diagnostics.log("Captured [Bank] Your code is 123456", bc::DiagnosticEntry::Level::success,
        bc::DiagnosticEntry::Category::usernoted);
    diagnostics.log("[Chat] Anna: see you at 8", bc::DiagnosticEntry::Level::success, bc::DiagnosticEntry::Category::ax);
    const QString safe = exportReport(false);
    EXPECT_FALSE(safe.contains("123456"));
    EXPECT_FALSE(safe.contains("see you at 8"));
    EXPECT_TRUE(safe.contains("Captured notification from [Bank]"));
    EXPECT_TRUE(safe.contains("Notification from [Chat]"));
    const QString full = exportReport(true);
    EXPECT_TRUE(full.contains("Captured [Bank] Your code is 123456"));
}
