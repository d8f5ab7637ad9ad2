// A record the usernoted database received after the last one processed is read whatever its
// date: a clock that ran ahead and was set back leaves the time cursor ahead of records that
// arrive later with earlier dates. What the archive holds is not stored twice, and what the user
// deleted or left out stays out.

#include "CaptureFixture.h"

#include <QSignalSpy>

using namespace bctest;
using Blob = bctest::UsernotedBlob;
using bc::NotificationListener;

class RecordsNotYetSeenTest : public CaptureTest {
protected:
    std::unique_ptr<UsernotedDbBuilder> db = std::make_unique<UsernotedDbBuilder>(usernotedPathInHome());
    QDateTime start = clock.now();

    void SetUp() override
    {
        db->addApp(1, QStringLiteral("com.example.Notes"));
        db->addApp(2, QStringLiteral("com.example.Secret"));
    }

    // Seconds since 2001 of the starting time, plus some seconds.
    double at(double seconds) const { return bc::time2001::fromDateTime(start) + seconds; }
};

// The clock runs twelve hours ahead while two records are archived; it is set back while the
// program is away, and a record comes dated an hour before the (true) time of the launch.
TEST_F(RecordsNotYetSeenTest, ARecordDatedBeforeTheTimeCursorIsReadAtLaunchAndByAPoll)
{
    preferences.setExcludedBundleIds({ "com.example.Secret" });
    db->addRecord(1, 1, Blob::request("Half an hour before", "x"), at(-30 * kMinute));
    db->addRecord(2, 1, Blob::request("Twelve hours ahead", "x"), at(12 * kHour));
    db->addRecord(3, 1, Blob::request("Deleted by the user", "x"), at(12 * kHour - kMinute));
    db->addRecord(4, 2, Blob::request("Of an excluded app", "x"), at(12 * kHour - kMinute));
    clock.set(start.addSecs(12 * 3600));
    auto listener = makeListener();
    poll(*listener);
    ASSERT_EQ(store->count(), 3);
    deleteArchived({ "Deleted by the user" });
    EXPECT_EQ(defaults.doubleValue("lastSeenUsernotedTimestamp"), at(12 * kHour));
    EXPECT_EQ(defaults.integer("lastSeenUsernotedRecId"), 4);

    // Away: the clock is set right, and a record is delivered, dated an hour back.
    listener.reset();
    clock.set(start);
    db->addRecord(5, 1, Blob::request("While away, an hour back", "x"), at(-kHour));
    restart(listener);
    runCatchUp(*listener);
    EXPECT_TRUE(isArchived("While away, an hour back"));

    // Running: another one, dated before every record of the archive.
    db->addRecord(6, 1, Blob::request("Live, ninety minutes back", "x"), at(-90 * kMinute));
    poll(*listener);
    EXPECT_TRUE(isArchived("Live, ninety minutes back"));
    EXPECT_EQ(listener->lastSeenRecId(), 6);
    EXPECT_EQ(defaults.integer("lastSeenUsernotedRecId"), 6);

    // Nothing twice, nothing deleted or left out brought in, and nothing read again.
    EXPECT_FALSE(isArchived("Deleted by the user"));
    EXPECT_FALSE(isArchived("Of an excluded app"));
    EXPECT_EQ(store->count(), 4);
    restart(listener);
    runCatchUp(*listener);
    QSignalSpy published(listener.get(), &NotificationListener::notificationsChanged);
    poll(*listener);
    EXPECT_EQ(published.count(), 0);
    EXPECT_FALSE(isArchived("Deleted by the user"));
    EXPECT_FALSE(isArchived("Of an excluded app"));
    EXPECT_EQ(store->count(), 4);
}

// Records not yet seen are read back as far as a first start reads (30 days) and never before
// the retention period: the live polls, which store without a retention test, do not bring in
// what the next launch would delete.
TEST_F(RecordsNotYetSeenTest, TheyAreReadBackToTheRetentionPeriodAndThirtyDaysAtMost)
{
    preferences.setRetentionDays(7);
    db->addRecord(1, 1, Blob::request("Newest", "x"), at(-kMinute));
    auto listener = makeListener();
    runCatchUp(*listener);
    ASSERT_EQ(store->count(), 1);

    db->addRecord(2, 1, Blob::request("Six days back", "x"), at(-6 * kDay));
    db->addRecord(3, 1, Blob::request("Eight days back", "x"), at(-8 * kDay));
    poll(*listener);
    EXPECT_TRUE(isArchived("Six days back"));
    EXPECT_FALSE(isArchived("Eight days back"));

    // Kept for ever: thirty days back at most, as a first start.
    preferences.setRetentionDays(0);
    db->addRecord(4, 1, Blob::request("Twenty-nine days back", "x"), at(-29 * kDay));
    db->addRecord(5, 1, Blob::request("Thirty-one days back", "x"), at(-31 * kDay));
    poll(*listener);
    EXPECT_TRUE(isArchived("Twenty-nine days back"));
    EXPECT_TRUE(isArchived("Eight days back"));
    EXPECT_FALSE(isArchived("Thirty-one days back"));
    EXPECT_EQ(store->count(), 4);
}
