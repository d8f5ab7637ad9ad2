// When the database layers read: never on the main thread, never beside the start-up catch-up,
// on a timer that a clock set back does not stall, and after write events have settled.

#include "CaptureFixture.h"

using namespace bctest;
using Blob = bctest::UsernotedBlob;
using bc::NotificationListener;

class PollSchedulingTest : public CaptureTest {
protected:
    std::unique_ptr<UsernotedDbBuilder> db = std::make_unique<UsernotedDbBuilder>(usernotedPathInHome());

    void SetUp() override { db->addApp(1, QStringLiteral("com.example.Notes")); }

    int pollsLogged() const { return logMessages().filter(QStringLiteral("Polling usernoted DB")).size(); }
    QString wal() const { return db->path() + QStringLiteral("-wal"); }
};

// A poll fired (by a write or the timer) while the start-up catch-up works through a backlog
// must not read that backlog itself, least of all on the main thread: it waits for the catch-up
// and then starts from where the catch-up left the cursors.
TEST_F(PollSchedulingTest, APollDuringTheCatchUpWaitsForIt)
{
    db->begin();
    for (int i = 1; i <= 300; ++i)
        db->addRecord(i, 1, Blob::request(QStringLiteral("Backlog %1").arg(i), "x"), secondsAgo(3600 - i));
    db->commit();
    auto listener = makeListener();
    {
        // Another connection holds the archive's write lock for a moment, so the catch-up is
        // surely still at work when the poll comes.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(store->dbPath()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
        listener->startCatchUp();
        listener->pollUsernoted();
        EXPECT_TRUE(listener->isCatchUpRunning());
        // Nothing was read on the main thread.
        EXPECT_TRUE(logMessages().filter("Found").isEmpty()) << logMessages().join('\n').toStdString();
        EXPECT_EQ(pollsLogged(), 0);
        sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close_v2(other);
    }
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_EQ(store->count(), 300);
    // One poll ran, after the catch-up and from its cursors, and found nothing new.
    const QStringList log = logMessages();
    EXPECT_EQ(log.filter("Polling usernoted DB").size(), 1);
    EXPECT_TRUE(log.contains("Polling usernoted DB (ts: " + NotificationListener::formatTimestamp(secondsAgo(3300)) + ")"))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("Poll complete — no new records"));

    // Outside the catch-up a poll reads on a worker as well: when it returns nothing is found yet.
    db->addRecord(301, 1, Blob::request("After the catch-up", "x"), secondsAgo(10));
    diagnostics.setEntries({});
    listener->pollUsernoted();
    EXPECT_EQ(logMessages(), QStringList { "Polling usernoted DB (ts: " + NotificationListener::formatTimestamp(secondsAgo(3300)) + ")" });
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_TRUE(logMessages().contains("Found 1 new record(s)"));
    EXPECT_TRUE(isArchived("After the catch-up"));
}

// Polls requested while one runs merge into one that follows it.
TEST_F(PollSchedulingTest, PollsRequestedWhileOneRunsMergeIntoOne)
{
    auto listener = makeListener();
    listener->pollUsernoted();
    listener->pollUsernoted();
    listener->pollUsernoted();
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_EQ(pollsLogged(), 2);
}

// The 30 s timer keeps its pace when the wall clock is set back an hour.
TEST_F(PollSchedulingTest, SettingTheClockBackKeepsThePollsComing)
{
    auto listener = makeListener();
    listener->startUsernotedWatch();
    clock.advance(NotificationListener::kPollIntervalMs);
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_EQ(pollsLogged(), 1);

    clock.set(clock.now().addSecs(-3600));
    for (int poll = 2; poll <= 4; ++poll) {
        clock.advance(NotificationListener::kPollIntervalMs - 1);
        ASSERT_TRUE(waitIdle(*listener));
        EXPECT_EQ(pollsLogged(), poll - 1);
        clock.advance(1);
        ASSERT_TRUE(waitIdle(*listener));
        EXPECT_EQ(pollsLogged(), poll);
    }
    // And forward again by a day: no burst of polls to catch up.
    clock.set(clock.now().addDays(1));
    clock.advance(NotificationListener::kPollIntervalMs);
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_EQ(pollsLogged(), 5);
}

// The service writes a record's pages to the log before the commit becomes visible, so the
// write event can come before the record can be read. Without the timer (the test's clock never
// moves) the record still arrives: the poll waits for the writes to settle and looks once more
// when it found nothing.
TEST_F(PollSchedulingTest, ARecordCommittedAfterItsWriteEventStillArrives)
{
    auto listener = makeListener();
    listener->startUsernotedWatch();
    ASSERT_TRUE(listener->hasUsernotedWatch());

    fakeWatcher.fire(wal());
    waitUntil([] { return false; }, 30);
    db->addRecord(1, 1, Blob::request("Visible 30 ms after its event", "x"), secondsAgo(1));
    EXPECT_TRUE(waitUntil([&] { return isArchived("Visible 30 ms after its event"); }, 3000));
    ASSERT_TRUE(waitIdle(*listener));

    // Visible only after the poll that the event brought has found nothing.
    diagnostics.setEntries({});
    fakeWatcher.fire(wal());
    ASSERT_TRUE(waitUntil([&] { return logMessages().contains("Poll complete — no new records"); }, 3000));
    db->addRecord(2, 1, Blob::request("Visible after the first look", "x"), secondsAgo(1));
    EXPECT_TRUE(waitUntil([&] { return isArchived("Visible after the first look"); }, 3000));
    ASSERT_TRUE(waitIdle(*listener));

    // A burst of events brings one poll.
    diagnostics.setEntries({});
    db->addRecord(3, 1, Blob::request("Burst", "x"), secondsAgo(1));
    for (int i = 0; i < 5; ++i) {
        fakeWatcher.fire(wal());
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return isArchived("Burst"); }, 3000));
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_EQ(pollsLogged(), 1);

    // Events that keep coming do not hold their poll back.
    db->addRecord(4, 1, Blob::request("Stream", "x"), secondsAgo(1));
    bool arrivedWhileEventsCame = false;
    for (int i = 0; i < 40 && !arrivedWhileEventsCame; ++i) {
        fakeWatcher.fire(wal());
        waitUntil([] { return false; }, 25);
        arrivedWhileEventsCame = isArchived("Stream");
    }
    EXPECT_TRUE(arrivedWhileEventsCame);
    ASSERT_TRUE(waitIdle(*listener));
}
