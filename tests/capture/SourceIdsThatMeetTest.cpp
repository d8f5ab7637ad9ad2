// A record is known by its source id and its delivery date. A database made anew starts its ids
// again at 1, and the two databases' ids can meet: a record whose id an archived row holds with
// another date is another notification, archived once; a true duplicate (same id, same date) is
// still ignored.

#include "CaptureFixture.h"

#include <QFile>

using namespace bctest;
using Blob = bctest::UsernotedBlob;
using bc::NotificationListener;

class SourceIdsThatMeetTest : public CaptureTest {
protected:
    std::unique_ptr<NotificationListener> listener;

    void restart() { CaptureTest::restart(listener); }
};

TEST_F(SourceIdsThatMeetTest, TheRecordsOfADatabaseMadeAnewAreArchivedOnce)
{
    auto db = std::make_unique<UsernotedDbBuilder>(usernotedPathInHome());
    db->addApp(1, QStringLiteral("com.example.Notes"));
    for (int i = 1; i <= 3; ++i)
        db->addRecord(i, 1, Blob::request(QStringLiteral("Old %1").arg(i), "x"), secondsAgo(3600 - i));
    restart();
    runCatchUp(*listener);
    ASSERT_EQ(archivedTitles().size(), 3);

    db->close();
    db.reset();
    for (const char* suffix : { "", "-wal", "-shm" })
        QFile::remove(usernotedPathInHome() + suffix);
    db = std::make_unique<UsernotedDbBuilder>(usernotedPathInHome());
    db->addApp(1, QStringLiteral("com.example.Notes"));
    db->addRecord(1, 1, Blob::request("New 1", "x"), secondsAgo(30));
    db->addRecord(2, 1, Blob::request("New 2", "x"), secondsAgo(20));
    poll(*listener);
    const QStringList expected { "New 1", "New 2", "Old 1", "Old 2", "Old 3" };
    EXPECT_EQ(archivedTitles(), expected);

    // Read again, by a poll and by the next launch with its cursors lost: no second copy.
    poll(*listener);
    defaults.remove(QString(bc::settings::lastSeenUsernotedTimestamp.name));
    restart();
    runCatchUp(*listener);
    EXPECT_EQ(archivedTitles(), expected);
}

TEST_F(SourceIdsThatMeetTest, ALegacyNoteAndASystemRecordOfOneIdAreBothArchived)
{
    UsernotedDbBuilder db(usernotedPathInHome());
    db.addApp(1, QStringLiteral("com.example.Notes"));
    db.addRecord(7, 1, Blob::request("System seven", "x"), secondsAgo(20));
    LegacyDbBuilder legacy(legacyFolderInHome() + "/db.db");
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    legacy.addNotification(7, 1, LegacyBlob::notification(QStringLiteral("Legacy seven"), std::nullopt, secondsAgo(40)));
    restart();
    runCatchUp(*listener);
    EXPECT_EQ(archivedTitles(), (QStringList { "Legacy seven", "System seven" }));
    poll(*listener);
    listener->pollLegacy();
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_EQ(store->count(), 2);
}

TEST_F(SourceIdsThatMeetTest, ARowArchivedWithoutItsSourceIdIsRememberedWhenDeleted)
{
    const auto record = [&](const QString& title, double ago) {
        bc::CapturedNotification n;
        n.noteId = 5;
        n.appBundleId = QStringLiteral("com.a");
        n.appName = QStringLiteral("A");
        n.title = title;
        n.timestamp = bc::time2001::toDateTime(secondsAgo(ago));
        return n;
    };
    ASSERT_TRUE(store->insertSystem(record("first", 300)));
    EXPECT_FALSE(store->insertSystem(record("first", 300)));
    ASSERT_TRUE(store->insertSystem(record("second", 200)));
    EXPECT_FALSE(store->insertSystem(record("second", 200)));
    for (const auto& n : store->fetch(10))
        if (n.title == "second")
            store->deleteById(n.dbId);
    EXPECT_FALSE(store->insertSystem(record("second", 200)));
    // The id is free once its row is deleted: a third record takes it.
    for (const auto& n : store->fetch(10))
        if (n.title == "first")
            store->deleteById(n.dbId);
    EXPECT_TRUE(store->insertSystem(record("third", 100)));
    EXPECT_FALSE(store->insertSystem(record("first", 300)));
    EXPECT_EQ(archivedTitles(), QStringList { "third" });
}

// A legacy note without a date of its own is known among the undated notes: a system record of
// its id, archived or deleted, does not keep it out, and a second read adds no copy.
class UndatedLegacyNoteTest : public SourceIdsThatMeetTest, public testing::WithParamInterface<bool> {};

TEST_P(UndatedLegacyNoteTest, IsNotKeptOutByASystemRecordOfItsId)
{
    const bool systemRowDeleted = GetParam();
    UsernotedDbBuilder db(usernotedPathInHome());
    db.addApp(1, QStringLiteral("com.example.Notes"));
    db.addRecord(9, 1, Blob::request("System nine", "x"), secondsAgo(600));
    restart();
    runCatchUp(*listener);
    ASSERT_EQ(archivedTitles(), QStringList { "System nine" });
    if (systemRowDeleted)
        store->deleteById(store->fetch(1).value(0).dbId);

    LegacyDbBuilder legacy(legacyFolderInHome() + "/db.db");
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    legacy.addNotification(9, 1, LegacyBlob::notification(QStringLiteral("Legacy nine"), std::nullopt, std::nullopt));
    restart(); // the legacy database is found at the engine's construction
    runCatchUp(*listener);
    const QStringList expected = systemRowDeleted ? QStringList { "Legacy nine" }
                                                  : QStringList { "Legacy nine", "System nine" };
    EXPECT_EQ(archivedTitles(), expected);

    // Read again at another time (it is dated when it is read), with the cursors lost.
    clock.advance(60000);
    forgetCursors();
    restart();
    runCatchUp(*listener);
    poll(*listener);
    EXPECT_EQ(archivedTitles(), expected);
}

INSTANTIATE_TEST_SUITE_P(SystemRecord, UndatedLegacyNoteTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Deleted" : "Archived"; });

// A system message repeated as a legacy note of the same id, with the same app and texts, is two
// notifications: the note is not taken for the system record's row.
TEST_F(SourceIdsThatMeetTest, AnUndatedNoteWithTheTextsOfTheSystemRecordOfItsIdIsArchivedToo)
{
    UsernotedDbBuilder db(usernotedPathInHome());
    db.addApp(1, QStringLiteral("com.example.Notes"));
    db.addRecord(9, 1, Blob::request("Repeated", "The same body"), secondsAgo(600));
    LegacyDbBuilder legacy(legacyFolderInHome() + "/db.db");
    legacy.addApp(1, QStringLiteral("com.example.Notes"));
    legacy.addNotification(9, 1, LegacyBlob::notification(QStringLiteral("Repeated"), QStringLiteral("The same body"), std::nullopt));
    restart();
    runCatchUp(*listener);
    const QList<bc::CapturedNotification> rows = store->fetch(10);
    ASSERT_EQ(rows.size(), 2);
    for (const auto& n : rows) {
        EXPECT_EQ(n.appBundleId, "com.example.Notes");
        EXPECT_EQ(n.title, "Repeated");
        EXPECT_EQ(n.body, "The same body");
    }
}
