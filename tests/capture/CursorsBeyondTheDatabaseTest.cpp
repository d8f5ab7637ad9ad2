// An id cursor above every id its database holds cannot be right (the database was made anew, or
// the settings came from elsewhere): a read counts it as none, says so once in the log, and the
// cursor starts again from what that read stores. Nothing already archived comes twice.

#include "CaptureFixture.h"

using namespace bctest;
using Blob = bctest::UsernotedBlob;
using bc::NotificationListener;

namespace {

constexpr double kMinute = 60.0;
constexpr double kDay = 86400.0;

QString recordTitle(int i) { return QStringLiteral("Record %1").arg(i); }

} // namespace

class CursorsBeyondTheDatabaseTest : public CaptureTest {
protected:
    void restart(std::unique_ptr<NotificationListener>& listener)
    {
        CaptureTest::restart(listener);
        diagnostics.setEntries({});
    }

    QStringList beyondLines() const { return logMessages().filter(QStringLiteral("is beyond the highest")); }
};

// A record-id cursor beyond the database together with a time cursor ahead of the clock: three
// launches, each after records were delivered, and a live capture after them.
TEST_F(CursorsBeyondTheDatabaseTest, ARecordIdCursorBeyondTheDatabaseLosesNothingAcrossLaunches)
{
    UsernotedDbBuilder db(usernotedPathInHome());
    db.addApp(1, QStringLiteral("com.example.Notes"));
    db.addRecord(1, 1, Blob::request(recordTitle(1), "x"), secondsAgo(3 * 3600));
    db.addRecord(2, 1, Blob::request(recordTitle(2), "x"), secondsAgo(2 * 3600));
    auto listener = makeListener();
    poll(*listener);
    ASSERT_EQ(store->count(), 2);
    listener.reset();
    defaults.setInteger("lastSeenUsernotedRecId", 1000);
    defaults.setDouble("lastSeenUsernotedTimestamp", clock.now2001() + kDay);

    int next = 3;
    for (int launch = 1; launch <= 3; ++launch) {
        clock.advance(10 * 60 * 1000);
        db.addRecord(next, 1, Blob::request(recordTitle(next), "x"), secondsAgo(5 * kMinute));
        restart(listener);
        runCatchUp(*listener);
        EXPECT_TRUE(isArchived(recordTitle(next))) << "launch " << launch;
        EXPECT_EQ(defaults.integer("lastSeenUsernotedRecId"), next) << "launch " << launch;
        EXPECT_EQ(listener->lastSeenRecId(), next) << "launch " << launch;
        // Said once, at the launch that found it.
        EXPECT_EQ(beyondLines().size(), launch == 1 ? 1 : 0) << logMessages().join('\n').toStdString();
        ++next;
    }

    clock.advance(60 * 1000);
    db.addRecord(next, 1, Blob::request(recordTitle(next), "x"), secondsAgo(1));
    poll(*listener);
    for (int i = 1; i <= next; ++i)
        EXPECT_TRUE(isArchived(recordTitle(i))) << i;
    EXPECT_EQ(store->count(), next);
    EXPECT_LE(defaults.doubleValue("lastSeenUsernotedTimestamp"), clock.now2001());
}

// A live poll that finds the cursor beyond a database made anew while the program runs goes on
// from the records there, and says so once, naming the cursor and the database's highest id.
TEST_F(CursorsBeyondTheDatabaseTest, APollDropsACursorBeyondADatabaseMadeAnew)
{
    {
        UsernotedDbBuilder first(usernotedPathInHome());
        first.addApp(1, QStringLiteral("com.example.Notes"));
        for (int i = 101; i <= 150; ++i)
            first.addRecord(i, 1, Blob::request(recordTitle(i), "x"), secondsAgo(3600 - i));
    }
    auto listener = makeListener();
    runCatchUp(*listener);
    ASSERT_EQ(store->count(), 50);
    ASSERT_EQ(listener->lastSeenRecId(), 150);

    // The service starts a new database; its ids begin again.
    for (const char* suffix : { "", "-wal", "-shm" })
        QFile::remove(usernotedPathInHome() + suffix);
    UsernotedDbBuilder fresh(usernotedPathInHome());
    fresh.addApp(1, QStringLiteral("com.example.Notes"));
    fresh.addRecord(1, 1, Blob::request("New database, first", "x"), secondsAgo(10));
    fresh.addRecord(2, 1, Blob::request("New database, second", "x"), secondsAgo(5));
    diagnostics.setEntries({});
    poll(*listener);
    EXPECT_EQ(beyondLines(), QStringList { QStringLiteral(
        "Record-id cursor 150 is beyond the highest record id of the database (2) — read without it") });
    EXPECT_TRUE(isArchived("New database, first"));
    EXPECT_TRUE(isArchived("New database, second"));
    EXPECT_EQ(listener->lastSeenRecId(), 2);
    EXPECT_EQ(defaults.integer("lastSeenUsernotedRecId"), 2);
    EXPECT_EQ(diagnostics.lastSeenRecId(), 2);

    // From here on the cursor holds: a record of the new database dated before the time cursor
    // comes in as one not yet seen, and nothing is said again.
    fresh.addRecord(3, 1, Blob::request("New database, dated back", "x"), secondsAgo(600));
    poll(*listener);
    EXPECT_TRUE(isArchived("New database, dated back"));
    EXPECT_EQ(beyondLines().size(), 1);
    EXPECT_EQ(listener->lastSeenRecId(), 3);
    EXPECT_EQ(store->count(), 53);
}

// A note-id cursor beyond the legacy database counts as none: the import reads from the start,
// within the retention period, and each note once.
TEST_F(CursorsBeyondTheDatabaseTest, ANoteIdCursorBeyondTheLegacyDatabaseImportsFromTheStart)
{
    preferences.setRetentionDays(7);
    LegacyDbBuilder legacy(legacyFolderInHome() + "/db.db");
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    legacy.addNotification(1, 1, LegacyBlob::notification(QStringLiteral("Older than the retention"), std::nullopt,
        secondsAgo(9 * kDay)));
    legacy.addNotification(2, 1, LegacyBlob::notification(QStringLiteral("Archived before"), std::nullopt, secondsAgo(3600)));
    legacy.addNotification(3, 1, LegacyBlob::notification(QStringLiteral("Not yet imported"), std::nullopt, secondsAgo(600)));
    archiveNote(2, QStringLiteral("com.example.Mail"), QStringLiteral("Archived before"), secondsAgo(3600));
    defaults.setInteger("lastSeenSystemNoteId", 900);

    auto listener = makeListener();
    runCatchUp(*listener);
    EXPECT_EQ(beyondLines(), QStringList { QStringLiteral(
        "Note-id cursor 900 is beyond the highest note id of the legacy database (3) — imported from the start") });
    EXPECT_TRUE(isArchived("Not yet imported"));
    EXPECT_FALSE(isArchived("Older than the retention"));
    EXPECT_EQ(store->count(), 2);
    EXPECT_EQ(listener->lastSeenNoteId(), 3);
    EXPECT_EQ(defaults.integer("lastSeenSystemNoteId"), 3);

    // The import goes on, live and at the next launch, with nothing more to say.
    legacy.addNotification(4, 1, LegacyBlob::notification(QStringLiteral("Live"), std::nullopt, secondsAgo(60)));
    listener->pollLegacy();
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_TRUE(isArchived("Live"));
    legacy.addNotification(5, 1, LegacyBlob::notification(QStringLiteral("At the next launch"), std::nullopt, secondsAgo(30)));
    restart(listener);
    runCatchUp(*listener);
    EXPECT_TRUE(isArchived("At the next launch"));
    EXPECT_TRUE(beyondLines().isEmpty());
    EXPECT_EQ(store->count(), 4);
    EXPECT_EQ(defaults.integer("lastSeenSystemNoteId"), 5);
}
