// The engine over an archive that stops taking writes during a run (its disk fills up) and takes
// them again later: the system's records delivered meanwhile all end up in the archive, once.

#include "CaptureFixture.h"
#include "support/Sandbox.h"

#include <QFile>
#include <QFileInfo>

using namespace bctest;
using Blob = bctest::UsernotedBlob;

namespace {

class UnwritableArchiveTest : public CaptureTest {
protected:
    std::unique_ptr<UsernotedDbBuilder> db;
    bc::InotifyFileWatcher watcher;

    std::unique_ptr<bc::NotificationListener> startListener()
    {
        auto listener = makeListener(&watcher);
        listener->start();
        EXPECT_TRUE(waitUntil([&] { return listener->hasPollTimer(); }));
        EXPECT_TRUE(waitUntil([&] { return !listener->isCatchUpRunning(); }));
        QCoreApplication::processEvents();
        return listener;
    }

    QStringList archivedTitles()
    {
        QStringList out;
        for (const auto& n : store->fetch(1000))
            out << n.title;
        return out;
    }

    // Lets the file events of the last writes settle and the polls they trigger run.
    void letPollsRun()
    {
        waitUntil([] { return false; }, 1500);
        clock.advance(bc::NotificationListener::kPollIntervalMs);
        waitUntil([] { return false; }, 500);
    }
};

} // namespace

// Both cases rely on the capture cursors moving only past committed records.
TEST_F(UnwritableArchiveTest, RecordsDeliveredWhileTheDiskWasFullArriveOnceThereIsRoom)
{
    BCTEST_IN_SANDBOX(Sandbox::ownMounts);
    // The archive's folder on a small disk of its own; the system's database elsewhere.
    SmallDisk disk(QFileInfo(bc::paths::archiveDatabase()).absolutePath(), 1 << 20);
    ASSERT_TRUE(disk.ok());
    store = makeStore();
    ASSERT_TRUE(store->isWritable());
    db = std::make_unique<UsernotedDbBuilder>(usernotedPathInHome());
    db->addApp(1, QStringLiteral("com.example.Notes"));

    auto listener = startListener();
    db->addRecord(1, 1, Blob::request("Before", "x"), clock.now2001() - 60);
    ASSERT_TRUE(waitUntil([&] { return archivedTitles().contains("Before"); }, 5000));

    // The disk fills up: what the system delivers now cannot be stored.
    ASSERT_TRUE(disk.fill());
    QStringList meanwhile;
    for (int i = 0; i < 5; ++i) {
        meanwhile << QStringLiteral("While full %1").arg(i);
        db->addRecord(10 + i, 1, Blob::request(meanwhile.last(), "x"), clock.now2001() - 50 + i);
        waitUntil([] { return false; }, 100);
    }
    letPollsRun();
    EXPECT_EQ(archivedTitles(), QStringList { "Before" }) << "the full disk took writes";

    // Room again: the next polls take every record the full disk turned away, and the new one.
    disk.free();
    db->addRecord(20, 1, Blob::request("After", "x"), clock.now2001() - 10);
    letPollsRun();
    const QStringList archived = archivedTitles();
    for (const QString& title : meanwhile + QStringList { "After" })
        EXPECT_TRUE(archived.contains(title)) << title.toStdString() << " is lost";
    EXPECT_EQ(store->count(), 7);

    // Nothing comes twice after a restart.
    listener.reset();
    store = makeStore();
    listener = startListener();
    letPollsRun();
    EXPECT_EQ(store->count(), 7);
}

TEST_F(UnwritableArchiveTest, RecordsOfARunWithAReadOnlyArchiveArriveOnceItIsWritable)
{
    BCTEST_IN_SANDBOX(Sandbox::ordinaryUser);
    db = std::make_unique<UsernotedDbBuilder>(usernotedPathInHome());
    db->addApp(1, QStringLiteral("com.example.Notes"));
    db->addRecord(1, 1, Blob::request("First run", "x"), clock.now2001() - 3600);
    {
        auto listener = startListener();
        ASSERT_TRUE(waitUntil([&] { return archivedTitles().contains("First run"); }, 5000));
    }

    // The user makes the archive read-only; a run goes by and the system delivers meanwhile.
    store.reset();
    QFile::setPermissions(bc::paths::archiveDatabase(), QFileDevice::ReadOwner);
    db->addRecord(2, 1, Blob::request("Before the run", "x"), clock.now2001() - 1800);
    store = makeStore();
    ASSERT_FALSE(store->isWritable());
    {
        auto listener = startListener();
        db->addRecord(3, 1, Blob::request("During the run", "x"), clock.now2001() - 60);
        letPollsRun();
        EXPECT_EQ(archivedTitles(), QStringList { "First run" });
    }

    // Writable again: the next run takes everything it turned away.
    store.reset();
    QFile::setPermissions(bc::paths::archiveDatabase(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    store = makeStore();
    ASSERT_TRUE(store->isWritable());
    auto listener = startListener();
    letPollsRun();
    EXPECT_EQ(archivedTitles(), (QStringList { "During the run", "Before the run", "First run" }));
}
