// Showing an exported file in the file manager: the freedesktop ShowItems call on the session
// bus when a file manager owns its name, the containing folder otherwise. Runs against a private
// bus daemon with a stand-in file manager.

#include "platform/DesktopWorkspace.h"

#include "support/TestUtil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace bc;

namespace {

class FileManagerStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
    int calls = 0;
public slots:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        shown += uris;
        ++calls;
    }
};

// The desktop workspace with its URL opening recorded instead of launching a handler.
class RecordingWorkspace : public DesktopWorkspace {
public:
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

} // namespace

TEST(RevealFile, AsksTheFileManagerOnTheSessionBusElseOpensTheFolder)
{
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty())
        GTEST_SKIP() << "dbus-daemon not installed";
    // The bus's socket in a folder of the test's: the session configuration's own place is /tmp,
    // where the socket of a bus ended by kill would stay. A short one, where its name fits.
    const bctest::ShortFolder folder;
    ASSERT_TRUE(folder.isValid());
    QProcess bus;
    bus.start(daemon,
        { "--session", "--nofork", "--print-address=1", QStringLiteral("--address=unix:dir=") + folder.path() });
    ASSERT_TRUE(bus.waitForReadyRead(5000));
    const QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    const QByteArray oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected() || !session.interface()->isServiceRegistered(session.baseService()).value()) {
        bus.kill();
        bus.waitForFinished();
        GTEST_SKIP() << "the session bus was connected elsewhere before this test";
    }

    RecordingWorkspace workspace;
    const QString file = QStringLiteral("/tmp/some folder/report #1.csv");
    // No file manager: the folder opens.
    workspace.revealFile(file);
    ASSERT_EQ(workspace.opened.size(), 1);
    EXPECT_EQ(workspace.opened.first(), QUrl::fromLocalFile("/tmp/some folder"));

    // A file manager owns the name: it is asked to show the file, selected.
    FileManagerStandIn fileManager;
    QDBusConnection other = QDBusConnection::connectToBus(QString::fromUtf8(address), "fileManager");
    ASSERT_TRUE(other.registerObject("/org/freedesktop/FileManager1", &fileManager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(other.registerService("org.freedesktop.FileManager1"));
    workspace.revealFile(file);
    ASSERT_TRUE(bctest::waitUntil([&] { return fileManager.calls == 1; }));
    EXPECT_EQ(fileManager.shown, QStringList { QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) });
    EXPECT_EQ(fileManager.shown.first(), "file:///tmp/some%20folder/report%20%231.csv");
    QCoreApplication::processEvents();
    EXPECT_EQ(workspace.opened.size(), 1);

    // A file manager that fails the call: the folder opens after all.
    other.unregisterObject("/org/freedesktop/FileManager1");
    workspace.revealFile(file);
    ASSERT_TRUE(bctest::waitUntil([&] { return workspace.opened.size() == 2; }));
    EXPECT_EQ(workspace.opened.last(), QUrl::fromLocalFile("/tmp/some folder"));

    QDBusConnection::disconnectFromBus("fileManager");
    bus.kill();
    bus.waitForFinished();
    qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress);
}

#include "RevealFileTest.moc"
