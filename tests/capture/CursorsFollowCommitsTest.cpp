// The read cursors of the database layers move only past records that are in the archive (or
// knowingly left out): an insert that fails, a program killed in the middle of its catch-up, a
// notification the user deleted, a record dated in the future.

#include "CaptureFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <thread>

using namespace bctest;
using Blob = bctest::UsernotedBlob;
using bc::NotificationListener;

namespace {

QString recordTitle(int i) { return QStringLiteral("Record %1").arg(i); }

} // namespace

class CursorsFollowCommitsTest : public CaptureTest {
protected:
    std::unique_ptr<UsernotedDbBuilder> db = std::make_unique<UsernotedDbBuilder>(usernotedPathInHome());

    void SetUp() override { db->addApp(1, QStringLiteral("com.example.Notes")); }

    QStringList warnings() const { return logMessages().filter(QStringLiteral("Archive write failed")); }

    // An engine on the archive, settings and system database in one folder.
    std::unique_ptr<NotificationListener> listenerOn(const QString& folder, bc::CofraStore& archive, bc::UserDefaults& settings)
    {
        bc::NotificationListener::Services s = services();
        s.store = &archive;
        s.defaults = &settings;
        s.usernotedDbPath = folder + "/usernoted/db";
        s.legacyFolder = folder + "/none";
        return std::make_unique<NotificationListener>(s);
    }
};

TEST_F(CursorsFollowCommitsTest, AFailedInsertKeepsTheCursorsAndTheNextPollRetries)
{
    for (int i = 1; i <= 5; ++i)
        db->addRecord(i, 1, Blob::request(recordTitle(i), "x"), secondsAgo(100 - i));
    auto listener = makeListener();
    {
        ArchiveFault fault(store->dbPath(), 3);
        poll(*listener);
        // Nothing at or after the record that could not be stored counts as read.
        EXPECT_LT(listener->lastSeenTimestamp(), secondsAgo(97));
        EXPECT_LT(defaults.doubleValue("lastSeenUsernotedTimestamp"), secondsAgo(97));
        EXPECT_LT(listener->lastSeenRecId(), 3);
        EXPECT_LT(defaults.integer("lastSeenUsernotedRecId"), 3);
        EXPECT_EQ(warnings().size(), 1) << logMessages().join('\n').toStdString();
        EXPECT_FALSE(isArchived(recordTitle(3)));
    }
    poll(*listener);
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(isArchived(recordTitle(i))) << i;
    EXPECT_EQ(store->count(), 5);
    EXPECT_EQ(listener->lastSeenTimestamp(), secondsAgo(95));
    EXPECT_EQ(defaults.doubleValue("lastSeenUsernotedTimestamp"), secondsAgo(95));
    EXPECT_EQ(defaults.integer("lastSeenUsernotedRecId"), 5);
    EXPECT_EQ(warnings().size(), 1);
}

TEST_F(CursorsFollowCommitsTest, AFailedLegacyInsertKeepsTheNoteCursor)
{
    LegacyDbBuilder legacy(legacyFolderInHome() + "/db.db");
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    for (int i = 1; i <= 4; ++i)
        legacy.addNotification(i, 1, LegacyBlob::notification(recordTitle(i), std::nullopt, secondsAgo(50 - i)));
    auto listener = makeListener();
    {
        ArchiveFault fault(store->dbPath(), 2);
        listener->pollLegacy();
        ASSERT_TRUE(waitIdle(*listener));
        EXPECT_LT(listener->lastSeenNoteId(), 2);
        EXPECT_LT(defaults.integer("lastSeenSystemNoteId"), 2);
        EXPECT_EQ(warnings().size(), 1) << logMessages().join('\n').toStdString();
    }
    listener->pollLegacy();
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_EQ(store->count(), 4);
    EXPECT_EQ(listener->lastSeenNoteId(), 4);
    EXPECT_EQ(defaults.integer("lastSeenSystemNoteId"), 4);
}

// A catch-up that stops at an insert that fails keeps what it committed and the cursors of
// exactly that; the next start resumes at the first record not stored.
TEST_F(CursorsFollowCommitsTest, ACatchUpStoppedPartwayResumesAtTheFirstRecordNotStored)
{
    constexpr int kRecords = 3500;
    db->begin();
    for (int i = 1; i <= kRecords; ++i)
        db->addRecord(i, 1, Blob::request(recordTitle(i), "x"), secondsAgo(kDay - i));
    db->commit();
    {
        ArchiveFault fault(store->dbPath(), 2600);
        auto listener = makeListener();
        runCatchUp(*listener);
        const int stored = store->count();
        EXPECT_GT(stored, 0);
        EXPECT_LT(stored, 2600);
        // The cursors stand at the last record stored.
        EXPECT_EQ(defaults.integer("lastSeenUsernotedRecId"), stored);
        EXPECT_EQ(defaults.doubleValue("lastSeenUsernotedTimestamp"), secondsAgo(kDay - stored));
        EXPECT_EQ(listener->lastSeenTimestamp(), secondsAgo(kDay - stored));
        EXPECT_EQ(warnings().size(), 1);
    }
    std::unique_ptr<NotificationListener> listener;
    restart(listener);
    runCatchUp(*listener);
    EXPECT_EQ(store->count(), kRecords);
    EXPECT_EQ(defaults.integer("lastSeenUsernotedRecId"), kRecords);
}

// The program quits during a long catch-up: the engine does not wait for the whole backlog but
// ends at the pass's next transaction, and the next start goes on from there.
TEST_F(CursorsFollowCommitsTest, AnEngineThatGoesAwayEndsItsCatchUpAtTheNextTransaction)
{
    constexpr int kRecords = 5 * bc::CofraStore::kBatchRows;
    db->begin();
    for (int i = 1; i <= kRecords; ++i)
        db->addRecord(i, 1, Blob::request(recordTitle(i), "x"), secondsAgo(kDay - i));
    db->commit();

    // Another connection holds the archive, so the pass waits at its first transaction.
    sqlite3* other = nullptr;
    sqlite3_open_v2(QFile::encodeName(store->dbPath()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    auto listener = makeListener();
    listener->startCatchUp();
    QCoreApplication::processEvents();
    std::thread letGo([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    });
    listener.reset(); // quits while the pass waits
    letGo.join();
    sqlite3_close_v2(other);

    const int stored = store->count();
    EXPECT_LE(stored, bc::CofraStore::kBatchRows);
    EXPECT_EQ(defaults.integer("lastSeenUsernotedRecId"), stored);
    restart(listener);
    runCatchUp(*listener);
    EXPECT_EQ(store->count(), kRecords);
    EXPECT_EQ(defaults.integer("lastSeenUsernotedRecId"), kRecords);
}

// The program is killed (log-out, kill -9) in the middle of its first catch-up: a second process
// runs the catch-up and is killed once it has stored its first records. The next start takes
// every record that process did not store.
TEST_F(CursorsFollowCommitsTest, AProgramKilledDuringItsCatchUpLosesNothing)
{
    const QByteArray childFolder = qgetenv("BRINDLE_CATCH_UP_CHILD");
    if (!childFolder.isEmpty()) {
        // The killed process: a catch-up on the parent's files, until it is killed.
        const QString folder = QString::fromUtf8(childFolder);
        bc::UserDefaults childDefaults(folder + "/defaults.json");
        bc::CofraStore childStore(folder + "/cofra.db", childDefaults, clock);
        auto child = listenerOn(folder, childStore, childDefaults);
        child->startCatchUp();
        waitIdle(*child, 120000);
        return;
    }

    constexpr int kRecords = 10000;
    const QString folder = QDir::homePath() + "/run";
    {
        UsernotedDbBuilder many(folder + "/usernoted/db");
        many.addApp(1, QStringLiteral("com.example.Notes"));
        many.begin();
        for (int i = 1; i <= kRecords; ++i)
            many.addRecord(i, 1, Blob::request(recordTitle(i), "x"), secondsAgo(kDay - i * 0.5));
        many.commit();
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BRINDLE_CATCH_UP_CHILD", folder);
    child.setProcessEnvironment(env);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name()) });
    ASSERT_TRUE(child.waitForStarted());

    // Kill it as soon as its first records are in the archive: take the archive's write lock at
    // once, so that the process waits at its next transaction, and kill it there.
    const QByteArray archive = QFile::encodeName(folder + "/cofra.db");
    int storedByChild = 0;
    ASSERT_TRUE(waitUntil([&] {
        // Not before the process has opened the archive (its log appears then): a reader in the
        // middle of a new archive's creation would keep it from being written at all.
        if (!QFileInfo::exists(folder + "/cofra.db-wal"))
            return child.state() == QProcess::NotRunning;
        sqlite3* reader = nullptr;
        if (sqlite3_open_v2(archive.constData(), &reader, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(reader, "SELECT COUNT(*) FROM notifications", -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW)
                storedByChild = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close_v2(reader);
        return storedByChild > 0 || child.state() == QProcess::NotRunning;
    }, 60000));
    sqlite3* lock = nullptr;
    sqlite3_open_v2(archive.constData(), &lock, SQLITE_OPEN_READWRITE, nullptr);
    const bool locked = sqlite3_exec(lock, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) == SQLITE_OK;
    child.kill();
    child.waitForFinished();
    if (locked)
        sqlite3_exec(lock, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close_v2(lock);
    ASSERT_GT(storedByChild, 0);

    // The next start, on the same files.
    bc::UserDefaults nextDefaults(folder + "/defaults.json");
    bc::CofraStore nextStore(folder + "/cofra.db", nextDefaults, clock);
    const int before = nextStore.count();
    EXPECT_LT(before, kRecords) << "the first catch-up ended before it was killed";
    auto next = listenerOn(folder, nextStore, nextDefaults);
    next->startCatchUp();
    ASSERT_TRUE(waitIdle(*next, 60000));
    EXPECT_EQ(nextStore.count(), kRecords);
}

// A burst: the user deletes a notification delivered a second before the newest. Later reads go
// back two seconds below the newest for records committed late; they must not bring it back.
TEST_F(CursorsFollowCommitsTest, ADeletedNotificationStaysDeleted)
{
    db->addRecord(1, 1, Blob::request("Burst one", "x"), secondsAgo(61));
    db->addRecord(2, 1, Blob::request("Burst two", "x"), secondsAgo(60));
    auto listener = makeListener();
    poll(*listener);
    ASSERT_EQ(store->count(), 2);
    for (const auto& n : store->fetch(10))
        if (n.title == "Burst one")
            store->deleteById(n.dbId);
    ASSERT_EQ(store->count(), 1);

    poll(*listener);
    EXPECT_FALSE(isArchived("Burst one"));
    // A record committed late inside the two seconds is still taken: its id is new.
    db->addRecord(3, 1, Blob::request("Late", "x"), secondsAgo(60.5));
    poll(*listener);
    EXPECT_TRUE(isArchived("Late"));
    EXPECT_FALSE(isArchived("Burst one"));

    // Deleting everything, then a restart and a poll.
    store->deleteAll();
    restart(listener);
    runCatchUp(*listener);
    poll(*listener);
    EXPECT_EQ(store->count(), 0);
}

// One record stamped far in the future is archived once; the cursor stays at the current time,
// so the records delivered later keep coming, also after a restart.
TEST_F(CursorsFollowCommitsTest, ARecordFromTheFutureDoesNotStopCapture)
{
    db->addRecord(1, 1, Blob::request("From the future", "x"), 1e300);
    db->addRecord(2, 1, Blob::request("Next year", "x"), secondsAgo(-365 * kDay));
    auto listener = makeListener();
    poll(*listener);
    EXPECT_TRUE(isArchived("From the future"));
    EXPECT_TRUE(isArchived("Next year"));
    EXPECT_LE(listener->lastSeenTimestamp(), clock.now2001());
    EXPECT_LE(defaults.doubleValue("lastSeenUsernotedTimestamp"), clock.now2001());

    clock.advance(60000);
    db->addRecord(3, 1, Blob::request("A minute later", "x"), secondsAgo(1));
    diagnostics.setEntries({});
    poll(*listener);
    EXPECT_TRUE(isArchived("A minute later"));
    // The future records were taken once, not found again by every poll.
    EXPECT_TRUE(logMessages().contains("Found 1 new record(s)")) << logMessages().join('\n').toStdString();

    clock.advance(60000);
    db->addRecord(4, 1, Blob::request("After a restart", "x"), secondsAgo(1));
    restart(listener);
    runCatchUp(*listener);
    EXPECT_TRUE(isArchived("After a restart"));
    EXPECT_EQ(store->count(), 4);

    // A stored time cursor far in the future does not stop capture either.
    defaults.setDouble("lastSeenUsernotedTimestamp", 1e300);
    clock.advance(60000);
    db->addRecord(5, 1, Blob::request("Despite an old cursor", "x"), secondsAgo(1));
    restart(listener);
    runCatchUp(*listener);
    EXPECT_TRUE(isArchived("Despite an old cursor"));
    EXPECT_LE(defaults.doubleValue("lastSeenUsernotedTimestamp"), clock.now2001());
    clock.advance(60000);
    db->addRecord(6, 1, Blob::request("And the next poll", "x"), secondsAgo(1));
    poll(*listener);
    EXPECT_TRUE(isArchived("And the next poll"));
    EXPECT_EQ(store->count(), 6);
}

// A time cursor found ahead of the clock at start (the clock was set back since it was saved)
// resumes at the newest system record archived that is not in the future: what was delivered
// after it and before the launch is read; nothing archived comes twice; what the user deleted
// stays deleted.
TEST_F(CursorsFollowCommitsTest, ACursorAheadOfTheClockResumesAtTheNewestArchivedRecord)
{
    db->addRecord(1, 1, Blob::request("Kept", "x"), secondsAgo(3600));
    db->addRecord(2, 1, Blob::request("Deleted by the user", "x"), secondsAgo(3500));
    db->addRecord(3, 1, Blob::request("Dated ahead", "x"), secondsAgo(-2 * kDay));
    auto listener = makeListener();
    poll(*listener);
    ASSERT_EQ(store->count(), 3);
    for (const auto& n : store->fetch(10))
        if (n.title == "Deleted by the user")
            store->deleteById(n.dbId);

    // The clock went back a day between two runs; meanwhile one record came.
    listener.reset();
    defaults.setDouble("lastSeenUsernotedTimestamp", clock.now2001() + kDay);
    db->addRecord(4, 1, Blob::request("While the program was away", "x"), secondsAgo(1800));
    restart(listener);
    diagnostics.setEntries({});
    runCatchUp(*listener);

    const QString resumed = "Resuming from timestamp " + NotificationListener::formatTimestamp(secondsAgo(3600));
    EXPECT_TRUE(logMessages().contains(resumed)) << logMessages().join('\n').toStdString();
    EXPECT_TRUE(isArchived("While the program was away"));
    EXPECT_FALSE(isArchived("Deleted by the user"));
    EXPECT_EQ(store->count(), 3);
    EXPECT_EQ(listener->lastSeenTimestamp(), secondsAgo(1800));
    EXPECT_EQ(defaults.doubleValue("lastSeenUsernotedTimestamp"), secondsAgo(1800));
    EXPECT_EQ(defaults.integer("lastSeenUsernotedRecId"), 4);

    // Later polls take what comes and bring back nothing deleted.
    db->addRecord(5, 1, Blob::request("After the start", "x"), secondsAgo(1));
    poll(*listener);
    poll(*listener);
    EXPECT_TRUE(isArchived("After the start"));
    EXPECT_FALSE(isArchived("Deleted by the user"));
    EXPECT_EQ(store->count(), 4);

    // Ahead of the clock with nothing of the system databases archived: as without a cursor,
    // the last thirty days, except what was processed before.
    store->deleteAll();
    defaults.setDouble("lastSeenUsernotedTimestamp", clock.now2001() + kDay);
    db->addRecord(6, 1, Blob::request("Also while away", "x"), secondsAgo(600));
    restart(listener);
    runCatchUp(*listener);
    EXPECT_EQ(store->count(), 1);
    EXPECT_TRUE(isArchived("Also while away"));
}
