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

    // A launch as the program makes it: the retention period's deletion (when one is set), then
    // the catch-up.
    void launch(bool cursorsLost = false)
    {
        if (cursorsLost)
            restartWithTheCursorsLost();
        else
            restart();
        if (preferences.retentionDays() >= 1)
            store->deleteOlderThan(preferences.retentionDays());
        runCatchUp(*listener);
    }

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

// A deletion is kept for the life of the archive, whatever the databases hold now (one that
// cannot be read might hold anything, and one that lacks the record says nothing of a copy of it
// elsewhere) and however old its record grows.
TEST_F(DeletionsStayDeletedTest, ADeletionIsNeverForgotten)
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

    // A month on, with a retention period of a week; then every record is kept, the legacy note
    // is back in its database, and the cursors are lost.
    LegacyDbBuilder again(legacyPath);
    again.addApp(1, QStringLiteral("com.example.Mail"));
    again.addNotification(3, 1, LegacyBlob::notification(QStringLiteral("Legacy three"), std::nullopt, secondsAgo(40)));
    clock.advance(qint64(31 * kDay) * 1000);
    preferences.setRetentionDays(7);
    launch();
    EXPECT_EQ(store->deletedSourceRecords().size(), 4);
    preferences.setRetentionDays(0);
    launch(true);
    poll(*listener);
    EXPECT_TRUE(archivedTitles().isEmpty()) << archivedTitles().join(", ").toStdString();
    EXPECT_EQ(store->deletedSourceRecords().size(), 4);
}

// A read stores every record the user did not delete, whatever its age: a launch with a retention
// period of a week, then a longer period (or none), and a legacy database that appears with 20
// dated notes from 60 to 400 days old. Every note inside the new period is archived.
TEST_F(DeletionsStayDeletedTest, ARecordNobodyDeletedIsArchivedWhateverItsAge)
{
    struct Case {
        qint64 laterDays;
        int archived;
    };
    for (const Case c : { Case { 0, 20 }, Case { 365, 18 } }) {
        SCOPED_TRACE(c.laterDays);
        listener.reset();
        store.reset();
        QDir(legacyFolderInHome()).removeRecursively();
        QFile::remove(bc::paths::archiveDatabase());
        forgetCursors();
        store = makeStore();

        preferences.setRetentionDays(7);
        launch();
        preferences.setRetentionDays(c.laterDays);
        LegacyDbBuilder legacy(legacyFolderInHome() + "/db.db");
        legacy.addApp(1, QStringLiteral("com.example.Mail"));
        for (int i = 0; i < 20; ++i) {
            const double age = (60 + i * 340.0 / 19) * kDay;
            legacy.addNotification(i + 1, 1,
                LegacyBlob::notification(QStringLiteral("Note %1").arg(i + 1), std::nullopt, secondsAgo(age)));
        }
        launch(); // the legacy database is found at the engine's construction
        EXPECT_EQ(archivedTitles().size(), c.archived);
        // Another launch reads nothing twice.
        launch(true);
        EXPECT_EQ(archivedTitles().size(), c.archived);
    }
}

// A launch with the clock forty days ahead ends every row with the retention period of a week; the
// next, with the clock set right and the cursors lost, brings back the rows the period ended and
// not the two the user deleted.
TEST_F(DeletionsStayDeletedTest, AClockFarAheadForOneLaunchBringsNoDeletionBack)
{
    preferences.setRetentionDays(7);
    archiveTenRecordsAndDeleteThreeAndFour(usernotedPathInHome());
    const QDateTime trueTime = clock.now();

    clock.set(trueTime.addDays(40));
    launch();
    EXPECT_EQ(store->count(), 0);

    clock.set(trueTime.addSecs(60));
    launch(true);
    poll(*listener);
    QStringList expected;
    for (int i = 1; i <= 10; ++i)
        if (i != 3 && i != 4)
            expected.append(QStringLiteral("Record %1").arg(i));
    expected.sort();
    EXPECT_EQ(archivedTitles(), expected);
}

// A legacy note without a date of its own is known by its note id and its texts: a database made
// anew numbers its notes from 1 again, and a deletion keeps out only the note it was made for.
// Notes 1 and 2 ended by the retention period and 5 deleted by the user; the database made anew
// holds other notes 1, 2, 3 and 5 (3 and 5 of the same texts): all four are archived. The first
// database back, with the cursors lost: none of its notes returns, and nothing is archived twice.
TEST_F(DeletionsStayDeletedTest, AnUndatedNoteIsKnownByItsIdAndItsTexts)
{
    preferences.setRetentionDays(1);
    const QString path = legacyFolderInHome() + "/db.db";
    const auto writeNotes = [&](const QList<std::pair<qint64, QString>>& notes) {
        QFile::remove(path);
        LegacyDbBuilder legacy(path);
        legacy.addApp(1, QStringLiteral("com.example.Mail"));
        for (const auto& [id, title] : notes)
            legacy.addNotification(id, 1, LegacyBlob::notification(title, QStringLiteral("Body of ") + title, std::nullopt));
    };
    const QList<std::pair<qint64, QString>> first { { 1, "First one" }, { 2, "First two" }, { 5, "First five" } };
    writeNotes(first);
    launch();
    ASSERT_EQ(archivedTitles(), (QStringList { "First five", "First one", "First two" }));
    deleteArchived({ "First five" });
    clock.advance(qint64(2 * kDay) * 1000);
    launch();
    ASSERT_TRUE(archivedTitles().isEmpty());

    writeNotes({ { 1, "New one" }, { 2, "New two" }, { 3, "New three" }, { 5, "New three" } });
    launch(true);
    const QStringList expected { "New one", "New three", "New three", "New two" };
    EXPECT_EQ(archivedTitles(), expected);

    writeNotes(first);
    clock.advance(60000); // read at another time, as undated notes are
    launch(true);
    EXPECT_EQ(archivedTitles(), expected);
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
