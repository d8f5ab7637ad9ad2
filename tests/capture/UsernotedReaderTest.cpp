#include "CaptureFixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

using namespace bctest;
using Blob = bctest::UsernotedBlob;

namespace {

QList<qint64> noteIds(const QList<bc::CapturedNotification>& list)
{
    QList<qint64> ids;
    for (const auto& n : list)
        ids.append(n.noteId);
    return ids;
}

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class UsernotedReaderTest : public CaptureTest {
protected:
    UsernotedDbBuilder db { usernotedPathInHome() };

    void SetUp() override
    {
        db.addApp(1, QStringLiteral("com.example.Notes"));
        db.addApp(2, QStringLiteral(""));
        db.addApp(3, std::nullopt);
    }
};

TEST_F(UsernotedReaderTest, FirstReadTakesEveryRecordAndThePollMovesTheCursors)
{
    db.addRecord(10, 1, Blob::request("Meeting", "At ten"), 100.0);
    db.addRecord(11, 7, Blob::request("Who", "Unknown app"), 101.0);
    db.addRecord(12, 2, Blob::request("Empty", "identifier"), 102.0);
    db.addRecord(13, 3, Blob::request("Null", "identifier"), 102.5);
    auto listener = makeListener();
    const auto records = listener->readUsernoted(0);
    ASSERT_EQ(noteIds(records), (QList<qint64> { 10, 11, 12, 13 }));
    EXPECT_EQ(records[0].appBundleId, "com.example.Notes");
    EXPECT_EQ(records[0].appName, "Notes");
    EXPECT_EQ(records[0].title, "Meeting");
    EXPECT_EQ(records[0].body, "At ten");
    EXPECT_EQ(bc::time2001::fromDateTime(records[0].timestamp), 100.0);
    EXPECT_EQ(records[0].dbId, 0);
    EXPECT_FALSE(records[0].pinned);
    EXPECT_EQ(records[1].appBundleId, "app_id_7");
    EXPECT_EQ(records[1].appName, "app_id_7");
    EXPECT_EQ(records[2].appBundleId, "");
    EXPECT_EQ(records[3].appBundleId, "app_id_3");
    // A read alone moves no cursor: only what is stored does.
    EXPECT_EQ(listener->lastSeenTimestamp(), 0);
    EXPECT_FALSE(defaults.contains("lastSeenUsernotedTimestamp"));

    poll(*listener);
    EXPECT_EQ(store->count(), 4);
    EXPECT_EQ(listener->lastSeenTimestamp(), 102.5);
    EXPECT_EQ(listener->lastSeenRecIds(), (QSet<qint64> { 13 }));
    EXPECT_EQ(listener->lastSeenRecId(), 13);
    EXPECT_EQ(defaults.doubleValue("lastSeenUsernotedTimestamp"), 102.5);
    EXPECT_EQ(defaults.integer("lastSeenUsernotedRecId"), 13);
    EXPECT_EQ(store->lastSeenUsernotedRecIds(), (QSet<qint64> { 13 }));
    EXPECT_EQ(diagnostics.lastSeenRecId(), 13);
}

TEST_F(UsernotedReaderTest, RunningAppGivesTheDisplayName)
{
    db.addRecord(1, 1, Blob::request("T", "B"), 50.0);
    workspace.setRunningApps({ runningApp("com.other", "Other", 5), runningApp("com.example.Notes", "My Notes", 9), runningApp("com.example.Notes", "Second", 10) });
    auto listener = makeListener();
    EXPECT_EQ(listener->readUsernoted(0).value(0).appName, "My Notes");
    // The catch-up's reader never asks the workspace.
    const auto catchUp = bc::NotificationListener::readUsernotedCatchUp(db.path(), {}, 0);
    EXPECT_EQ(catchUp.records.value(0).appName, "Notes");
    workspace.setRunningApps({ runningApp("com.example.Notes", "", 9) });
    EXPECT_EQ(listener->displayName("com.example.Notes"), "Notes");
    EXPECT_EQ(listener->displayName("...."), "....");
    EXPECT_EQ(listener->displayName(""), "");
    EXPECT_EQ(listener->displayName("a..b."), "b");
}

TEST_F(UsernotedReaderTest, OverlapEqualTimesAndTheIdSet)
{
    db.addRecord(1, 1, Blob::request("old", "x"), 5.0);
    db.addRecord(2, 1, Blob::request("overlap", "x"), 99.0);
    db.addRecord(3, 1, Blob::request("at since", "x"), 100.0);
    db.addRecord(4, 1, Blob::request("at since, new", "x"), 100.0);
    auto listener = makeListener();
    // Cursor at 100 with record 3 already processed there; 3 is the highest id processed.
    saveTimeCursor({ 3 }, 100.0);
    saveRecordCursor(3, 100.0);
    runCatchUp(*listener);
    // The catch-up took record 4 at the cursor's instant (2 lies in the two seconds below the
    // cursor and was processed, 3 is in the set): 4 joins the set.
    EXPECT_EQ(store->count(), 1);
    EXPECT_EQ(listener->lastSeenTimestamp(), 100.0);
    ASSERT_EQ(listener->lastSeenRecIds(), (QSet<qint64> { 3, 4 }));
    EXPECT_EQ(store->lastSeenUsernotedRecIds(), (QSet<qint64> { 3, 4 }));

    // A new record at the same instant: the processed ids do not come back.
    db.addRecord(5, 1, Blob::request("same instant", "x"), 100.0);
    EXPECT_EQ(noteIds(listener->readUsernoted(100.0)), (QList<qint64> { 5 }));
    poll(*listener);
    EXPECT_EQ(listener->lastSeenTimestamp(), 100.0);
    EXPECT_EQ(listener->lastSeenRecIds(), (QSet<qint64> { 3, 4, 5 }));
    EXPECT_EQ(store->lastSeenUsernotedRecIds(), (QSet<qint64> { 3, 4, 5 }));

    // Three records at 20.5, 20.5 and 21.0 above the cursor: the cursor takes the newest only.
    db.addRecord(6, 1, Blob::request("a", "x"), 120.5);
    db.addRecord(7, 1, Blob::request("b", "x"), 120.5);
    db.addRecord(8, 1, Blob::request("c", "x"), 121.0);
    EXPECT_EQ(noteIds(listener->readUsernoted(100.0)), (QList<qint64> { 6, 7, 8 }));
    poll(*listener);
    EXPECT_EQ(listener->lastSeenTimestamp(), 121.0);
    EXPECT_EQ(listener->lastSeenRecIds(), (QSet<qint64> { 8 }));
    EXPECT_EQ(defaults.doubleValue("lastSeenUsernotedTimestamp"), 121.0);
    EXPECT_EQ(store->lastSeenUsernotedRecIds(), (QSet<qint64> { 8 }));
    EXPECT_EQ(listener->lastSeenRecId(), 8);

    // Nothing new: the two seconds below the cursor hold only records already processed.
    EXPECT_TRUE(listener->readUsernoted(121.0).isEmpty());
    // A record committed late inside those two seconds has a higher id: it is taken.
    db.addRecord(9, 1, Blob::request("late", "x"), 120.0);
    EXPECT_EQ(noteIds(listener->readUsernoted(121.0)), (QList<qint64> { 9 }));
    poll(*listener);
    EXPECT_EQ(listener->lastSeenTimestamp(), 121.0);
    EXPECT_EQ(listener->lastSeenRecIds(), (QSet<qint64> { 8 }));
    EXPECT_EQ(listener->lastSeenRecId(), 9);
    EXPECT_EQ(store->count(), 6);
}

TEST_F(UsernotedReaderTest, RecordWithoutTextStillMovesTheTimeCursor)
{
    db.addRecord(1, 1, Blob::request("kept", "x"), 200.0);
    db.addRecord(2, 1, std::nullopt, 210.0);
    db.addRecord(3, 1, Blob::request("", ""), 220.0);
    db.addRecord(4, 1, QByteArray("garbage"), 230.0);
    auto listener = makeListener();
    EXPECT_EQ(noteIds(listener->readUsernoted(0)), (QList<qint64> { 1 }));
    poll(*listener);
    EXPECT_EQ(listener->lastSeenTimestamp(), 230.0);
    EXPECT_EQ(listener->lastSeenRecIds(), (QSet<qint64> { 4 }));
    // The id cursor moves past every row read, also those without text.
    EXPECT_EQ(listener->lastSeenRecId(), 4);
    EXPECT_TRUE(listener->readUsernoted(230.0).isEmpty());
}

TEST_F(UsernotedReaderTest, IdsBelowTheRecordCursorLeaveItAlone)
{
    saveTimeCursor({}, 10.0);
    // The database holds the record the cursor names (a cursor beyond the database is none).
    db.addRecord(500, 1, Blob::request("read before", "x"), 5.0);
    saveRecordCursor(500, 5.0);
    auto listener = makeListener();
    runCatchUp(*listener);
    ASSERT_EQ(listener->lastSeenRecId(), 500);
    diagnostics.setLastSeenRecId(-1); // a marker: the poll must not touch it
    db.addRecord(40, 1, Blob::request("late", "arrival"), 50.0);
    EXPECT_EQ(noteIds(listener->readUsernoted(10.0)), (QList<qint64> { 40 }));
    poll(*listener);
    EXPECT_TRUE(logMessages().contains("Found 1 new record(s)"));
    EXPECT_EQ(listener->lastSeenRecId(), 500);
    EXPECT_EQ(defaults.integer("lastSeenUsernotedRecId"), 500);
    EXPECT_EQ(diagnostics.lastSeenRecId(), -1);
    EXPECT_EQ(listener->lastSeenTimestamp(), 50.0);
}

// Blobs are decoded in parallel, a page at a time: every record of every page arrives, in order,
// and the poll stores them all.
TEST_F(UsernotedReaderTest, AReadOfSeveralPagesTakesEveryRecordInOrder)
{
    const int count = 2 * bc::UsernotedReader::kPageRows + 77;
    db.begin();
    for (int i = 1; i <= count; ++i)
        db.addRecord(i, 1, Blob::request(QStringLiteral("Title %1").arg(i), "Body"), 1000.0 + (i / 3) * 0.5);
    db.commit();
    auto listener = makeListener();
    const auto records = listener->readUsernoted(0);
    ASSERT_EQ(records.size(), count);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(records[i].noteId, i + 1);
        ASSERT_EQ(records[i].title, QStringLiteral("Title %1").arg(i + 1));
    }
    EXPECT_EQ(bc::NotificationListener::readUsernotedCatchUp(db.path(), {}, 0).records.size(), count);
    poll(*listener);
    EXPECT_EQ(store->count(), count);
    EXPECT_EQ(listener->lastSeenRecId(), count);
    EXPECT_EQ(listener->lastSeenTimestamp(), 1000.0 + (count / 3) * 0.5);
}

TEST_F(UsernotedReaderTest, ReadingLeavesTheWriteAheadLogUntouched)
{
    for (int i = 1; i <= 20; ++i)
        db.addRecord(i, 1, Blob::request(QStringLiteral("Title %1").arg(i), "Body"), 300.0 + i);
    const QString wal = db.path() + "-wal";
    ASSERT_TRUE(QFileInfo(wal).size() > 0);
    const QByteArray walBefore = fileHash(wal);
    const QByteArray dbBefore = fileHash(db.path());
    auto listener = makeListener();
    EXPECT_EQ(listener->readUsernoted(0).size(), 20);
    EXPECT_EQ(fileHash(wal), walBefore);
    EXPECT_EQ(fileHash(db.path()), dbBefore);

    // The same files with no other connection alive (as after the service stopped): our
    // connection is the last to close and still neither checkpoints nor removes the log.
    const QString copyDir = QDir::homePath() + "/copy";
    QDir().mkpath(copyDir);
    ASSERT_TRUE(QFile::copy(db.path(), copyDir + "/db"));
    ASSERT_TRUE(QFile::copy(wal, copyDir + "/db-wal"));
    const QByteArray copiedWal = fileHash(copyDir + "/db-wal");
    const QByteArray copiedDb = fileHash(copyDir + "/db");
    const auto r = bc::NotificationListener::readUsernotedCatchUp(copyDir + "/db", {}, 0);
    EXPECT_EQ(r.records.size(), 20);
    ASSERT_TRUE(QFileInfo::exists(copyDir + "/db-wal"));
    EXPECT_EQ(fileHash(copyDir + "/db-wal"), copiedWal);
    EXPECT_EQ(fileHash(copyDir + "/db"), copiedDb);
}

TEST_F(CaptureTest, MissingOrUnreadableDatabaseGivesNothingAndCreatesNothing)
{
    const QString path = usernotedPathInHome();
    const QString folder = QFileInfo(path).absolutePath();
    auto listener = makeListener();
    EXPECT_TRUE(listener->readUsernoted(0).isEmpty());
    EXPECT_TRUE(listener->readUsernoted(100).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(listener->lastSeenTimestamp(), 0);
    EXPECT_FALSE(defaults.contains("lastSeenUsernotedTimestamp"));

    QDir().mkpath(folder);
    EXPECT_TRUE(listener->readUsernoted(0).isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // Not a database at all, and a folder in the database's place.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    EXPECT_TRUE(listener->readUsernoted(0).isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList { "db" });
    QFile::remove(path);
    QDir().mkpath(path);
    EXPECT_TRUE(listener->readUsernoted(0).isEmpty());
    EXPECT_TRUE(bc::NotificationListener::readUsernotedCatchUp(path, {}, 0).records.isEmpty());
}

TEST_F(UsernotedReaderTest, CatchUpReaderKeepsTextsTheLiveDecoderScreens)
{
    db.addRecord(1, 1, Blob::archivedRequest({ "Morning Thread", "Hello" }), 10.0);
    auto listener = makeListener();
    EXPECT_EQ(listener->readUsernoted(0).value(0).body, "Hello");
    EXPECT_EQ(bc::NotificationListener::readUsernotedCatchUp(db.path(), {}, 0).records.value(0).body, "Morning Thread");
    // It keeps no cursors of its own.
    listener = makeListener();
    bc::NotificationListener::readUsernotedCatchUp(db.path(), {}, 0);
    EXPECT_EQ(listener->lastSeenTimestamp(), 0);
}
