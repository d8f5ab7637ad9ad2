// What the user deleted stays deleted, whatever happens to the cursors: the archive remembers each
// deleted record of a system database by its id and date, and no read archives it again. The
// ways cursors move back: a database that loses its newest rows, a clock set back and corrected,
// and settings that are lost.

#include "CaptureFixture.h"
#include "support/Sandbox.h"

#include <QFile>

using namespace bctest;
using Blob = bctest::UsernotedBlob;
using bc::NotificationListener;

namespace {

constexpr double kMinute = 60.0;
constexpr double kDay = 86400.0;

void execOn(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
}

// On a connection of its own, as another process would.
void execOn(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 30000);
    execOn(db, sql);
    sqlite3_close(db);
}

} // namespace

class DeletionsStayDeletedTest : public CaptureTest {
protected:
    std::unique_ptr<NotificationListener> listener = makeListener();

    void restart() { CaptureTest::restart(listener); }
    void restartWithTheCursorsLost() { CaptureTest::restartWithTheCursorsLost(listener); }

    // Records 1 to 10 of the last hour in a usernoted database at `path`, archived; the user
    // deletes 3 and 4.
    void archiveTenRecordsAndDeleteThreeAndFour(const QString& path)
    {
        UsernotedDbBuilder db(path);
        db.addApp(1, QStringLiteral("com.example.Notes"));
        for (int i = 1; i <= 10; ++i)
            db.addRecord(i, 1, Blob::request(QStringLiteral("Record %1").arg(i), "x"), secondsAgo(3600 - i * kMinute));
        runCatchUp(*listener);
        ASSERT_EQ(archivedTitles().size(), 10);
        deleteArchived({ "Record 3", "Record 4" });
    }
};

// Records 1 and 2 archived, the user deletes 1, and 2 leaves the database: the record-id cursor
// now lies beyond the database and counts as none, and the read takes in its overlap again.
TEST_F(DeletionsStayDeletedTest, WhenTheSystemDatabaseLosesItsNewestRecord)
{
    UsernotedDbBuilder db(usernotedPathInHome());
    db.addApp(1, QStringLiteral("com.example.Notes"));
    db.addRecord(1, 1, Blob::request("One", "x"), secondsAgo(61));
    db.addRecord(2, 1, Blob::request("Two", "x"), secondsAgo(60));
    runCatchUp(*listener);
    ASSERT_EQ(archivedTitles(), (QStringList { "One", "Two" }));

    deleteArchived({ "One" });
    execOn(db.handle(), "DELETE FROM record WHERE rec_id = 2;");
    poll(*listener);
    EXPECT_EQ(archivedTitles(), (QStringList { "Two" }));
    restart();
    runCatchUp(*listener);
    EXPECT_EQ(archivedTitles(), (QStringList { "Two" }));
}

// The legacy import starts from the first note when its cursor lies beyond the database.
TEST_F(DeletionsStayDeletedTest, WhenTheLegacyDatabaseLosesItsNewestNotes)
{
    LegacyDbBuilder legacy(legacyFolderInHome() + "/db.db");
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    for (int i = 1; i <= 5; ++i)
        legacy.addNotification(i, 1, LegacyBlob::notification(QStringLiteral("Note %1").arg(i), std::nullopt, secondsAgo(100 - i)));
    restart(); // the legacy database is found at the engine's construction
    runCatchUp(*listener);
    ASSERT_EQ(archivedTitles().size(), 5);

    deleteArchived({ "Note 2", "Note 3" });
    execOn(legacy.path(), "DELETE FROM notifications WHERE note_id >= 4;");
    listener->pollLegacy();
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_EQ(archivedTitles(), (QStringList { "Note 1", "Note 4", "Note 5" }));
}

// Records 1-6 of the last hour archived, 3-5 deleted; the clock goes back a day, record 7 comes
// dated then, and the clock is corrected: the stored time cursor was taken back to the clock.
TEST_F(DeletionsStayDeletedTest, WhenTheClockIsSetBackAndCorrected)
{
    UsernotedDbBuilder db(usernotedPathInHome());
    db.addApp(1, QStringLiteral("com.example.Notes"));
    for (int i = 1; i <= 6; ++i)
        db.addRecord(i, 1, Blob::request(QStringLiteral("Record %1").arg(i), "x"), secondsAgo(60 * kMinute - i * kMinute));
    runCatchUp(*listener);
    ASSERT_EQ(archivedTitles().size(), 6);
    deleteArchived({ "Record 3", "Record 4", "Record 5" });

    const QDateTime trueTime = clock.now();
    clock.set(trueTime.addSecs(-qint64(kDay)));
    restart();
    db.addRecord(7, 1, Blob::request("Record 7", "x"), clock.now2001());
    runCatchUp(*listener);
    poll(*listener);

    clock.set(trueTime.addSecs(60));
    restart();
    runCatchUp(*listener);
    poll(*listener);
    EXPECT_EQ(archivedTitles(), (QStringList { "Record 1", "Record 2", "Record 6", "Record 7" }));
}

// The settings file is set aside (or never saved): the catch-up reads thirty days back.
TEST_F(DeletionsStayDeletedTest, WhenTheCursorsAreLost)
{
    UsernotedDbBuilder db(usernotedPathInHome());
    db.addApp(1, QStringLiteral("com.example.Notes"));
    db.addRecord(1, 1, Blob::request("Last week", "x"), secondsAgo(7 * kDay));
    db.addRecord(2, 1, Blob::request("Yesterday", "x"), secondsAgo(kDay));
    db.addRecord(3, 1, Blob::request("Today", "x"), secondsAgo(kMinute));
    LegacyDbBuilder legacy(legacyFolderInHome() + "/db.db");
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    legacy.addNotification(40, 1, LegacyBlob::notification(QStringLiteral("Legacy"), std::nullopt, secondsAgo(kDay)));
    // A note without a date of its own is dated when it is read, differently at every read.
    legacy.addNotification(41, 1, LegacyBlob::notification(QStringLiteral("Legacy undated"), std::nullopt, std::nullopt));
    restart();
    runCatchUp(*listener);
    ASSERT_EQ(archivedTitles().size(), 5);
    deleteArchived({ "Last week", "Yesterday", "Legacy", "Legacy undated" });

    clock.advance(60000); // the undated note is read at another time
    restartWithTheCursorsLost();
    runCatchUp(*listener);
    poll(*listener);
    EXPECT_EQ(archivedTitles(), (QStringList { "Today" }));
}

// Every kind of deletion is remembered, the one-time-code purge too; retention is not a deletion
// of the user's, and what it ends is not read again only because no read reaches that far back.
TEST_F(DeletionsStayDeletedTest, EveryKindOfDeletionIsRemembered)
{
    const auto record = [&](qint64 id, const QString& app, const QString& name, const QString& title, double ago) {
        bc::CapturedNotification n;
        n.noteId = id;
        n.appBundleId = app;
        n.appName = name;
        n.title = title;
        n.timestamp = bc::time2001::toDateTime(secondsAgo(ago));
        return n;
    };
    const QList<bc::CapturedNotification> records {
        record(1, "com.a", "A", "one", 10),
        record(2, "com.b", "B", "two", 10),
        record(3, "com.c", "", "three", 10),
        record(4, "com.d", "D", "five days ago", 5 * kDay),
        record(5, "com.e", "E", "your code 123456", 3 * 3600),
        record(6, "com.f", "F", "six", 20),
        record(7, "com.g", "G", "seven", 30),
    };
    const auto added = store->insertSystemBatch(records);
    ASSERT_EQ(added, QList<bool>(records.size(), true));
    const auto idOf = [&](const QString& title) {
        for (const auto& n : store->fetch(100))
            if (n.title == title)
                return n.dbId;
        return qint64(0);
    };
    store->deleteById(idOf("one"));
    store->deleteApp("B");
    store->deleteUnnamedApp("com.c");
    store->deleteDay(bc::time2001::toDateTime(secondsAgo(5 * kDay)).toLocalTime().toString("yyyy-MM-dd"));
    EXPECT_EQ(store->deleteOneTimeCodes(1), 1);
    ASSERT_TRUE(store->deleteByIds({ idOf("six") }));
    // The one row left is archived already.
    EXPECT_EQ(store->count(), 1);
    EXPECT_EQ(store->insertSystemBatch(records), QList<bool>(records.size(), false));
    store->deleteAll();
    EXPECT_EQ(store->insertSystemBatch(records), QList<bool>(records.size(), false));
    EXPECT_EQ(store->count(), 0);
    EXPECT_EQ(store->deletedSourceRecords().size(), records.size());
}

// A deletion is kept while a read could bring its record back, whatever the databases hold now:
// one that cannot be read might hold anything, and one that lacks the record says nothing of a
// copy of it elsewhere. It is forgotten once the record is older than the retention period and
// than a read's reach, and then nothing brings it back.
TEST_F(DeletionsStayDeletedTest, ADeletionIsForgottenOnlyOnceNoReadCanBringItsRecordBack)
{
    UsernotedDbBuilder db(usernotedPathInHome());
    db.addApp(1, QStringLiteral("com.example.Notes"));
    db.addRecord(1, 1, Blob::request("Held by the system", "x"), secondsAgo(30));
    db.addRecord(2, 1, Blob::request("Gone from the system", "x"), secondsAgo(20));
    db.addRecord(3, 1, Blob::request("Its id held by a legacy note", "x"), secondsAgo(10));
    LegacyDbBuilder legacy(legacyFolderInHome() + "/db.db");
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    legacy.addNotification(3, 1, LegacyBlob::notification(QStringLiteral("Legacy three"), std::nullopt, secondsAgo(40)));
    restart();
    runCatchUp(*listener);
    deleteArchived({ "Held by the system", "Gone from the system", "Its id held by a legacy note", "Legacy three" });
    execOn(db.handle(), "DELETE FROM record WHERE rec_id IN (2, 3);");
    ASSERT_EQ(store->deletedSourceRecords().size(), 4);

    legacy.close();
    const QString legacyPath = legacy.path();
    QFile::remove(legacyPath);
    ASSERT_TRUE(bctest::writeFile(legacyPath, QByteArray(4096, 'x')));
    restart();
    runCatchUp(*listener);
    EXPECT_EQ(store->deletedSourceRecords().size(), 4);
    QFile::remove(legacyPath);
    restart();
    runCatchUp(*listener);
    EXPECT_EQ(store->deletedSourceRecords().size(), 4);

    // A month on, with a retention period of a week: forgotten. The legacy note comes back to its
    // database, and the cursors are lost.
    LegacyDbBuilder again(legacyPath);
    again.addApp(1, QStringLiteral("com.example.Mail"));
    again.addNotification(3, 1, LegacyBlob::notification(QStringLiteral("Legacy three"), std::nullopt, secondsAgo(40)));
    clock.advance(qint64(31 * kDay) * 1000);
    store->deleteOlderThan(7);
    EXPECT_TRUE(store->deletedSourceRecords().isEmpty());
    preferences.setRetentionDays(0);
    restartWithTheCursorsLost();
    runCatchUp(*listener);
    poll(*listener);
    EXPECT_TRUE(archivedTitles().isEmpty());
}

// A source folder away for one launch (moved, on a disk not mounted, being restored) may come back
// with every record the user deleted: nothing is forgotten while it is missing, nor once it is
// back without them (a copy of it elsewhere may still hold them).
TEST_F(DeletionsStayDeletedTest, ASourceFolderAwayForALaunchForgetsNothing)
{
    archiveTenRecordsAndDeleteThreeAndFour(usernotedPathInHome());

    const QString folder = QFileInfo(usernotedPathInHome()).dir().absolutePath().section(u'/', 0, -2);
    ASSERT_TRUE(folder.endsWith("group.com.apple.usernoted")) << folder.toStdString();
    ASSERT_TRUE(QDir().rename(folder, folder + ".away"));
    restart();
    runCatchUp(*listener);
    EXPECT_EQ(store->deletedSourceRecords().size(), 2);

    ASSERT_TRUE(QDir().rename(folder + ".away", folder));
    restartWithTheCursorsLost();
    runCatchUp(*listener);
    poll(*listener);
    EXPECT_EQ(archivedTitles().size(), 8);
    EXPECT_FALSE(isArchived("Record 3"));
    EXPECT_FALSE(isArchived("Record 4"));

    execOn(usernotedPathInHome(), "DELETE FROM record WHERE rec_id IN (3, 4);");
    restart();
    runCatchUp(*listener);
    EXPECT_EQ(store->deletedSourceRecords().size(), 2);
}

// A database in a folder that cannot be looked into, and then one found missing, forget nothing.
TEST_F(DeletionsStayDeletedTest, ADatabaseThatCannotBeLookedAtForgetsNothing)
{
    BCTEST_IN_SANDBOX(bctest::Sandbox::ordinaryUser);
    archiveNote(5, "com.example.Notes", "Deleted");
    store->deleteAll();
    ASSERT_EQ(store->deletedSourceRecords().size(), 1);
    const QString closed = QFileInfo(usernotedPathInHome()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(closed));
    ASSERT_TRUE(QFile::setPermissions(closed, QFileDevice::Permissions()));
    restart();
    runCatchUp(*listener);
    EXPECT_EQ(store->deletedSourceRecords().size(), 1);

    ASSERT_TRUE(QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    restart();
    runCatchUp(*listener);
    EXPECT_EQ(store->deletedSourceRecords().size(), 1);
}

// What the retention period ended stays out of live polls too: the legacy database loses its
// newest notes while the program runs, and the import that starts again from the first note
// passes the old ones.
TEST_F(DeletionsStayDeletedTest, WhatTheRetentionPeriodEndedStaysOut)
{
    preferences.setRetentionDays(7);
    LegacyDbBuilder legacy(legacyFolderInHome() + "/db.db");
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    legacy.addNotification(1, 1, LegacyBlob::notification(QStringLiteral("Ten days old"), std::nullopt, secondsAgo(10 * kDay)));
    legacy.addNotification(2, 1, LegacyBlob::notification(QStringLiteral("Today"), std::nullopt, secondsAgo(kMinute)));
    legacy.addNotification(3, 1, LegacyBlob::notification(QStringLiteral("Newest"), std::nullopt, secondsAgo(1)));
    restart();
    runCatchUp(*listener);
    ASSERT_EQ(archivedTitles(), (QStringList { "Newest", "Today" }));

    execOn(legacy.path(), "DELETE FROM notifications WHERE note_id = 3;");
    listener->pollLegacy();
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_EQ(archivedTitles(), (QStringList { "Newest", "Today" }));
}

// The notification service makes its database anew when its folder is gone, and a database can
// be emptied or replaced by another file for a while: none of these proves that the records it
// lacks are gone for good. Records 1-10 archived and 3 and 4 deleted; the database is replaced
// for one launch, then the original comes back. The deleted records stay out, with the cursors
// kept or lost at every launch, the replacing database's own records are kept, and nothing is
// archived twice.
TEST_F(DeletionsStayDeletedTest, ADatabaseReplacedForALaunchBringsNothingBack)
{
    enum class Replacement { empty, threeNewRecords, anotherFile };
    struct Case {
        const char* what;
        Replacement replacement;
        bool cursorsLostWhileReplaced;
    };
    const Case cases[] = {
        { "an empty database, cursors kept", Replacement::empty, false },
        { "an empty database, cursors lost", Replacement::empty, true },
        { "a database of three new records, cursors kept", Replacement::threeNewRecords, false },
        { "a database of three new records, cursors lost", Replacement::threeNewRecords, true },
        { "another file, cursors lost", Replacement::anotherFile, true },
    };
    const QString path = usernotedPathInHome();
    const QString stash = QFileInfo(path).absolutePath() + "/original";
    const auto files = [](const QString& base) {
        return QStringList { base, base + "-wal", base + "-shm" };
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listener.reset();
        store.reset();
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        QFile::remove(bc::paths::archiveDatabase());
        forgetCursors();
        store = makeStore();
        listener = makeListener();

        archiveTenRecordsAndDeleteThreeAndFour(path);

        ASSERT_TRUE(QDir().mkpath(stash));
        for (const QString& f : files(path))
            QFile::rename(f, stash + "/" + QFileInfo(f).fileName());
        QStringList added;
        switch (c.replacement) {
        case Replacement::empty:
            UsernotedDbBuilder(path).addApp(1, QStringLiteral("com.example.Notes"));
            break;
        case Replacement::threeNewRecords: {
            UsernotedDbBuilder made(path);
            made.addApp(1, QStringLiteral("com.example.Notes"));
            for (int i = 1; i <= 3; ++i) {
                added.append(QStringLiteral("New %1").arg(i));
                made.addRecord(i, 1, Blob::request(added.last(), "x"), secondsAgo(60 - i));
            }
            break;
        }
        case Replacement::anotherFile:
            ASSERT_TRUE(bctest::writeFile(path, QByteArray(4096, 'x')));
            break;
        }
        if (c.cursorsLostWhileReplaced)
            restartWithTheCursorsLost();
        else
            restart();
        runCatchUp(*listener);
        poll(*listener);
        EXPECT_EQ(store->deletedSourceRecords().size(), 2);

        for (const QString& f : files(path))
            QFile::remove(f);
        for (const QString& f : files(path))
            QFile::rename(stash + "/" + QFileInfo(f).fileName(), f);
        QStringList expected = added;
        for (int i = 1; i <= 10; ++i)
            if (i != 3 && i != 4)
                expected.append(QStringLiteral("Record %1").arg(i));
        expected.sort();
        for (const bool cursorsLost : { false, true }) {
            SCOPED_TRACE(cursorsLost ? "the original back, cursors lost" : "the original back, cursors kept");
            if (cursorsLost)
                restartWithTheCursorsLost();
            else
                restart();
            runCatchUp(*listener);
            poll(*listener);
            EXPECT_EQ(archivedTitles(), expected);
        }
    }
}

// A note without a date of its own is dated when it is read, so it is always inside the retention
// period: the one the retention period removed stays out while the legacy database holds it.
TEST_F(DeletionsStayDeletedTest, AnUndatedNoteTheRetentionPeriodRemovedStaysOut)
{
    preferences.setRetentionDays(7);
    LegacyDbBuilder legacy(legacyFolderInHome() + "/db.db");
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    legacy.addNotification(5, 1, LegacyBlob::notification(QStringLiteral("Undated"), std::nullopt, std::nullopt));
    restart();
    runCatchUp(*listener);
    ASSERT_EQ(archivedTitles(), QStringList { "Undated" });

    clock.advance(qint64(8 * kDay) * 1000);
    EXPECT_EQ(store->deleteOlderThan(7), 1);
    restartWithTheCursorsLost();
    runCatchUp(*listener);
    EXPECT_TRUE(archivedTitles().isEmpty());
}
