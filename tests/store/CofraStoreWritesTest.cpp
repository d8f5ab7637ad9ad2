// Writes of the database layers: a short lock held by another connection, batches of records
// stored in one transaction, and the cursor writers that follow those commits.

#include "StoreTestUtil.h"
#include "store/SettingsKeys.h"

#include <QDir>
#include <QFileInfo>
#include <thread>

using namespace storetest;

namespace {

QList<bc::CapturedNotification> records(qint64 firstId, int count)
{
    QList<bc::CapturedNotification> out;
    for (int i = 0; i < count; ++i)
        out.append(notification().bundle("com.a").title(QStringLiteral("Record %1").arg(firstId + i)).body("b").at(kNow).noteId(firstId + i));
    return out;
}

} // namespace

TEST_F(StoreTest, AShortLockByAnotherConnectionDelaysInsertsInsteadOfFailingThem)
{
    bc::CofraStore& s = open();
    Raw other(path);
    other.exec("BEGIN IMMEDIATE;");
    other.exec("INSERT INTO notifications (system_note_id, title) VALUES (1, 'held');");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.exec("COMMIT;");
    });
    const bool single = s.insertSystem(notification().bundle("com.a").title("waited").body("b").at(kNow).noteId(2));
    const auto batch = s.insertSystemBatch(records(3, 2));
    const bool live = s.insert(notification().bundle("com.a").title("live").body("b").at(kNow));
    release.join();
    EXPECT_TRUE(single);
    EXPECT_EQ(batch, (QList<bool> { true, true }));
    EXPECT_TRUE(live);
    EXPECT_EQ(s.count(), 5);
}

TEST_F(StoreTest, ABatchIsStoredInOneTransactionAndTellsWhichRowsWereAdded)
{
    bc::CofraStore& s = open();
    ASSERT_TRUE(s.insertSystem(notification().bundle("com.a").title("already").body("b").at(kNow).noteId(5)));
    QList<bc::CapturedNotification> batch = records(1, 1200);
    batch[9].title = "changed"; // note id 10
    batch.append(notification().bundle("com.a").title("again in the batch").body("b").at(kNow).noteId(7));
    const auto added = s.insertSystemBatch(batch);
    ASSERT_TRUE(added.has_value());
    ASSERT_EQ(added->size(), batch.size());
    for (qsizetype i = 0; i < added->size(); ++i) {
        const qint64 id = batch[i].noteId;
        const bool expected = id != 5 && i != batch.size() - 1;
        EXPECT_EQ(added->at(i), expected) << "record " << i << " note id " << id;
    }
    EXPECT_EQ(s.count(), 1200);
    Raw raw(path);
    EXPECT_EQ(raw.column("SELECT title FROM notifications WHERE system_note_id = 10"), QStringList { "changed" });
    EXPECT_EQ(raw.column("SELECT title FROM notifications WHERE system_note_id = 5"), QStringList { "already" });
    EXPECT_EQ(raw.column("SELECT title FROM notifications WHERE system_note_id = 7"), QStringList { "Record 7" });
    EXPECT_EQ(s.insertSystemBatch({}), QList<bool>());
}

TEST_F(StoreTest, ABatchWithARecordThatCannotBeStoredLeavesNothingBehind)
{
    bc::CofraStore& s = open();
    {
        Raw raw(path);
        // What a full disk or a damaged file does to one insert.
        raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON notifications WHEN NEW.system_note_id = 3"
                 " BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    }
    EXPECT_FALSE(s.insertSystemBatch(records(1, 5)).has_value());
    EXPECT_EQ(s.count(), 0);
    // The connection is usable again at once: no transaction was left open.
    EXPECT_EQ(s.insertSystemBatch(records(4, 2)), (QList<bool> { true, true }));
    EXPECT_TRUE(s.insert(notification().bundle("com.a").title("live").body("b").at(kNow)));
    {
        Raw raw(path);
        raw.exec("DROP TRIGGER refuse;");
    }
    EXPECT_EQ(s.insertSystemBatch(records(1, 5)), (QList<bool> { true, true, true, false, false }));
    EXPECT_EQ(s.count(), 6);
}

TEST_F(StoreTest, ABatchIntoAnArchiveThatDidNotOpenFails)
{
    QDir().mkpath(path); // a folder where the file should be
    bc::CofraStore& s = open();
    ASSERT_FALSE(s.isOpen());
    EXPECT_FALSE(s.insertSystemBatch(records(1, 3)).has_value());
    EXPECT_FALSE(s.insertSystemBatch({}).has_value());
}

TEST_F(StoreTest, UsernotedCursorsAreSavedTogetherAndOnlyForward)
{
    bc::CofraStore& s = open();
    const double now = 700000000.0;
    s.saveUsernotedCursors({ 1, 2 }, now - 100, { 20, "key 20" }, now);
    EXPECT_EQ(s.lastSeenUsernotedRecIds(), (QSet<qint64> { 1, 2 }));
    EXPECT_EQ(defaults->doubleValue("lastSeenUsernotedTimestamp"), now - 100);
    EXPECT_EQ(s.usernotedRecCursor(), (bc::IdCursor { 20, "key 20" }));
    // In one write: the file holds them all.
    bc::UserDefaults reread(defaults->filePath());
    EXPECT_EQ(reread.integer("lastSeenUsernotedRecId"), 20);
    EXPECT_EQ(reread.string("lastSeenUsernotedRecKey"), "key 20");
    EXPECT_EQ(reread.doubleValue("lastSeenUsernotedTimestamp"), now - 100);
    // Each cursor only moves forward, by its own rule; a record id with the key of its record.
    s.saveUsernotedCursors({ 3 }, now - 200, { 30, "key 30" }, now);
    EXPECT_EQ(defaults->doubleValue("lastSeenUsernotedTimestamp"), now - 100);
    EXPECT_EQ(s.lastSeenUsernotedRecIds(), (QSet<qint64> { 1, 2 }));
    EXPECT_EQ(s.usernotedRecCursor(), (bc::IdCursor { 30, "key 30" }));
    s.saveUsernotedCursors({ 4 }, now - 50, { 25, "key 25" }, now);
    EXPECT_EQ(defaults->doubleValue("lastSeenUsernotedTimestamp"), now - 50);
    EXPECT_EQ(s.lastSeenUsernotedRecIds(), (QSet<qint64> { 4 }));
    EXPECT_EQ(s.usernotedRecCursor(), (bc::IdCursor { 30, "key 30" }));

    // A database that does not hold the cursor's record: its cursors are replaced, also behind.
    s.replaceUsernotedCursors({}, now - 3000, {});
    EXPECT_EQ(defaults->doubleValue("lastSeenUsernotedTimestamp"), now - 3000);
    EXPECT_TRUE(s.lastSeenUsernotedRecIds().isEmpty());
    EXPECT_EQ(defaults->integer("lastSeenUsernotedRecId"), 0);
    s.saveUsernotedCursors({ 2 }, now - 2000, { 2, "key 2" }, now);
    EXPECT_EQ(s.usernotedRecCursor(), (bc::IdCursor { 2, "key 2" }));
}

TEST_F(StoreTest, TheNoteCursorIsSavedWithItsKeyAndOnlyForward)
{
    bc::CofraStore& s = open();
    EXPECT_EQ(s.systemNoteCursor(), bc::IdCursor {});
    s.saveSystemNoteCursor({ 10, "key 10" });
    s.saveSystemNoteCursor({ 9, "key 9" });
    EXPECT_EQ(s.systemNoteCursor(), (bc::IdCursor { 10, "key 10" }));
    EXPECT_EQ(bc::UserDefaults(defaults->filePath()).string("lastSeenSystemNoteKey"), "key 10");
    s.replaceSystemNoteCursor({ 3, "key 3" });
    EXPECT_EQ(s.systemNoteCursor(), (bc::IdCursor { 3, "key 3" }));
    s.saveSystemNoteCursor({ 5, "key 5" });
    EXPECT_EQ(s.systemNoteCursor(), (bc::IdCursor { 5, "key 5" }));
}

TEST_F(StoreTest, ATimeCursorLeftInTheFutureGivesWay)
{
    bc::CofraStore& s = open();
    const double now = 700000000.0;
    s.saveUsernotedCursors({ 1 }, 1e300, {}, 2e300);
    // An older time is not written while the stored one is not beyond now.
    s.saveUsernotedCursors({ 2 }, now, {}, 2e300);
    EXPECT_EQ(defaults->doubleValue("lastSeenUsernotedTimestamp"), 1e300);
    // A stored time beyond the current one came from a record dated in the future (or a clock
    // that was set back): an earlier time replaces it.
    s.saveUsernotedCursors({ 2 }, now - 10, { 2, {} }, now);
    EXPECT_EQ(defaults->doubleValue("lastSeenUsernotedTimestamp"), now - 10);
    EXPECT_EQ(s.lastSeenUsernotedRecIds(), (QSet<qint64> { 2 }));
    // Once it lies in the past again, it only moves forward.
    s.saveUsernotedCursors({ 3 }, now - 20, { 3, {} }, now);
    EXPECT_EQ(defaults->doubleValue("lastSeenUsernotedTimestamp"), now - 10);
    s.saveUsernotedCursors({ 4 }, now - 5, { 4, {} }, now);
    EXPECT_EQ(defaults->doubleValue("lastSeenUsernotedTimestamp"), now - 5);
    EXPECT_EQ(s.lastSeenUsernotedRecIds(), (QSet<qint64> { 4 }));
}

// Two copies of the program (two connections) store the same live capture while a third holds the
// write lock: each copy's duplicate test and insert are one transaction, so one row is stored.
TEST_F(StoreTest, TheLiveInsertsDuplicateTestAndInsertAreOneTransaction)
{
    bc::CofraStore& first = open();
    bc::CofraStore second(path, *defaults, *clock);
    Raw holder(path);
    holder.exec("BEGIN IMMEDIATE;");
    const auto capture = notification().bundle("com.a").title("same").body("b").at(kNow);
    bool firstStored = false;
    bool secondStored = false;
    std::thread a([&] { firstStored = first.insert(capture); });
    std::thread b([&] { secondStored = second.insert(capture); });
    // Both copies are at their duplicate test or waiting for the lock behind it.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    holder.exec("COMMIT;");
    a.join();
    b.join();
    EXPECT_NE(firstStored, secondStored);
    EXPECT_EQ(first.count(), 1);
}

// A deletion of many rows is one transaction: a row that cannot be deleted leaves them all.
TEST_F(StoreTest, ADeletionOfManyRowsIsAllOrNothing)
{
    bc::CofraStore& s = open();
    ASSERT_TRUE(s.insertSystemBatch(records(1, 400)).has_value());
    QList<qint64> ids;
    for (const auto& n : s.fetch(1000))
        ids.append(n.dbId);
    {
        Raw raw(path);
        raw.exec("CREATE TRIGGER refuse BEFORE DELETE ON notifications WHEN OLD.system_note_id = 200"
                 " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    EXPECT_FALSE(s.deleteByIds(ids));
    EXPECT_EQ(s.count(), 400);
    EXPECT_TRUE(s.deletedSourceRecords().isEmpty());
    {
        Raw raw(path);
        raw.exec("DROP TRIGGER refuse;");
    }
    EXPECT_TRUE(s.deleteByIds(ids));
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(s.deletedSourceRecords().size(), 400);
}

// The deletions find the rows stored without their source id (every new record after a source
// was made anew, every undated legacy note) through the indexes on row_id, on an archive the
// planner knows holds many of them.
TEST_F(StoreTest, DeletionsFindRowsStoredWithoutTheirSourceIdThroughTheIndex)
{
    bc::CofraStore& s = open();
    ASSERT_TRUE(s.insertSystemBatch(records(1, 300)).has_value());
    QList<bc::CapturedNotification> madeAnew = records(1, 300);
    for (auto& n : madeAnew)
        n.timestamp = n.timestamp.addSecs(60);
    ASSERT_EQ(s.insertSystemBatch(madeAnew), QList<bool>(300, true));
    ASSERT_EQ(s.insertSystemBatch(records(1001, 300), QList<bool>(300, true)), QList<bool>(300, true));
    Raw raw(path);
    raw.exec("ANALYZE;");
    for (const std::string& statement : bc::CofraStore::deletionStatements()) {
        const QString plan = raw.plan(statement);
        SCOPED_TRACE(statement);
        EXPECT_FALSE(plan.contains("SCAN source_records")) << plan.toStdString();
        EXPECT_FALSE(plan.contains("SCAN undated_notes")) << plan.toStdString();
        EXPECT_FALSE(plan.contains("row_id>?")) << plan.toStdString();
    }
}

// An earlier version archived a legacy note without a date of its own under its note id. Such a
// row is known by its texts when the note is read again, and its deletion, by the user or by the
// retention period, keeps only that note out. A note whose id a row of other texts holds is archived
// once.
TEST_F(StoreTest, AnUndatedNoteAnEarlierVersionArchivedUnderItsNoteIdStaysKnown)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    Raw(path).exec("CREATE TABLE notifications (id INTEGER PRIMARY KEY AUTOINCREMENT, system_note_id INTEGER UNIQUE,"
                   " bundle_id TEXT, app_name TEXT, title TEXT, body TEXT, timestamp REAL,"
                   " captured_at REAL DEFAULT (strftime('%s','now')), pinned INTEGER NOT NULL DEFAULT 0);"
                   "INSERT INTO notifications (system_note_id, bundle_id, title, body, timestamp) VALUES"
                   " (12, 'com.a', 'Read again', 'b', 1), (13, 'com.a', 'Deleted', 'b', 2), (14, 'com.a', 'Too old', 'b', 3),"
                   " (15, 'com.a', 'A system record', 'b', 4);");
    bc::CofraStore& s = open();
    const auto undated = [](qint64 id, const char* title) {
        return notification().bundle("com.a").title(title).body("b").at(kNow).noteId(id).build();
    };
    EXPECT_EQ(s.insertSystemBatch({ undated(12, "Read again") }, { true }), QList<bool> { false });
    // The row of that id with other texts is another notification's.
    const auto another = undated(15, "Not the row of that id");
    EXPECT_EQ(s.insertSystemBatch({ another }, { true }), QList<bool> { true });
    EXPECT_EQ(s.insertSystemBatch({ another }, { true }), QList<bool> { false });

    // Then deleted: 12 once it was known again, 13 before it was read again, 14 by the retention
    // period (it was archived long ago).
    const auto idOf = [&](const char* title) {
        for (const auto& n : s.fetch(10))
            if (n.title == title)
                return n.dbId;
        return qint64(0);
    };
    ASSERT_TRUE(s.deleteByIds({ idOf("Read again"), idOf("Deleted") }));
    EXPECT_EQ(s.deleteOlderThan(7), 2);
    EXPECT_EQ(s.insertSystemBatch({ undated(12, "Read again"), undated(13, "Deleted"), undated(14, "Too old") },
                  { true, true, true }),
        QList<bool>(3, false));
    EXPECT_EQ(s.count(), 1);
    // Other notes of those ids (a database made anew numbers its notes from 1 again).
    EXPECT_EQ(s.insertSystemBatch({ undated(12, "Other"), undated(13, "Other"), undated(14, "Other") }, { true, true, true }),
        QList<bool>(3, true));
}

// A deletion is remembered for the life of the archive, whatever the retention period and the
// clock: the retention period ends rows, never a deletion. A record nobody deleted is stored
// whatever its age, also after a retention pass with the clock far ahead.
TEST_F(StoreTest, ADeletionIsRememberedForTheLifeOfTheArchive)
{
    constexpr double kDay = 86400;
    open();
    const auto dated = [&](qint64 id, double daysAgo) {
        return notification().bundle("com.a").title(QStringLiteral("Record %1").arg(id)).body("b").at(ago(daysAgo * kDay)).noteId(id).build();
    };
    const QList<bc::CapturedNotification> all { dated(1, 3), dated(2, 20), dated(3, 40), dated(4, 400), dated(5, 0) };
    const QList<bool> undated { false, false, false, false, true };
    ASSERT_EQ(store->insertSystemBatch(all, undated), QList<bool>(5, true));
    store->deleteAll();
    const auto remembered = [&] {
        QList<qint64> ids;
        for (const bc::SourceRecordKey& key : store->deletedSourceRecords())
            ids.append(key.sourceId);
        return ids;
    };
    const QList<qint64> everyId { 1, 2, 3, 4, 5 };
    ASSERT_EQ(remembered(), everyId);

    EXPECT_EQ(store->deleteOlderThan(60), 0);
    EXPECT_EQ(store->deleteOlderThan(7), 0);
    // A clock far ahead at one retention pass, then set right.
    clock->set(kNow.addDays(365));
    EXPECT_EQ(store->deleteOlderThan(7), 0);
    clock->set(kNow);
    open();
    EXPECT_EQ(remembered(), everyId);
    EXPECT_EQ(store->insertSystemBatch(all, undated), QList<bool>(5, false));
    // Another undated note of the deleted one's id: its texts tell them apart.
    auto other = all[4];
    other.title = QStringLiteral("Another note");
    EXPECT_EQ(store->insertSystemBatch({ other }, { true }), QList<bool> { true });
    // Records nobody deleted, of every age.
    EXPECT_EQ(store->insertSystemBatch({ dated(6, 45), dated(7, 400), dated(8, 1) }), QList<bool>(3, true));
}

// After a burst of commits has grown the write-ahead log far beyond the checkpoint size, the log
// is cut back once it starts over, and the store's own checkpoint empties it.
TEST_F(StoreTest, TheWriteAheadLogShrinksAfterABurst)
{
    bc::CofraStore& s = open();
    const QString wal = path + QStringLiteral("-wal");
    const auto burst = [&] {
        // Another writer that never checkpoints, as a burst on the main thread outruns the
        // background checkpoint.
        Raw writer(path);
        writer.exec("PRAGMA wal_autocheckpoint=0;");
        writer.exec("BEGIN;");
        writer.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
                    " INSERT INTO notifications (title, body, timestamp) SELECT 'burst', randomblob(1000), i FROM n;");
        writer.exec("COMMIT;");
        ASSERT_GT(QFileInfo(wal).size(), 16 * 1024 * 1024);
    };
    constexpr qint64 kLimit = 4 * 1024 * 1024;

    // A checkpoint that copied the whole log, and a commit of the store after it.
    burst();
    Raw(path).exec("PRAGMA wal_checkpoint(PASSIVE);");
    ASSERT_TRUE(s.insert(notification().bundle("com.a").title("after").body("b").at(kNow)));
    EXPECT_LE(QFileInfo(wal).size(), kLimit + 64 * 1024);

    burst();
    s.checkpoint();
    EXPECT_EQ(QFileInfo(wal).size(), 0);

    // The background checkpoint that a commit on the main thread asks for empties the log itself,
    // so that no later commit has to cut it down.
    burst();
    ASSERT_TRUE(s.insert(notification().bundle("com.a").title("live").body("b").at(kNow)));
    EXPECT_TRUE(bctest::waitUntil([&] { return QFileInfo(wal).size() == 0; }));
}
