/*
 * Tests DiagnosticsStore, which holds a capped log of entries, the status fields, a 30-second poll
 * countdown driven by the clock it is given, and statistics taken from a store source. Countdown
 * tests step a FakeClock and read nextPollIn, isPolling and the clock's pending count, so they can
 * check both the remaining seconds and that only one tick is scheduled. The statistics test checks
 * that the source is called off the main thread and that the result is published on it. The other
 * tests pass noStore, which ends the run if the source is ever called.
 */
#include "StoreTestUtil.h"

#include "store/DiagnosticsStore.h"

#include <QSignalSpy>
#include <QThread>

using bc::DiagnosticEntry;
using bc::DiagnosticsStore;
using namespace storetest;

namespace {
// Source for stores whose tests never refresh statistics: reaching it records a failure and
// aborts, so the function never has to return a reference.
bc::CofraStore& noStore()
{
    ADD_FAILURE() << "the statistics source should not be used";
    std::abort();
}
} // namespace

TEST(DiagnosticsStore, InitialValues)
{
    bc::FakeClock clock;
    DiagnosticsStore d(clock, noStore);
    EXPECT_TRUE(d.entries().isEmpty());
    EXPECT_EQ(d.capturedTotal(), 0);
    EXPECT_EQ(d.axStatus(), "Initializing...");
    EXPECT_EQ(d.dbStatus(), "Initializing...");
    EXPECT_EQ(d.lastSeenRecId(), 0);
    EXPECT_EQ(d.dbRecordCount(), 0);
    EXPECT_DOUBLE_EQ(d.nextPollIn(), 30.0);
    EXPECT_FALSE(d.isPolling());
    EXPECT_EQ(d.cofraStats().totalCount, 0);
    EXPECT_FALSE(d.cofraStats().firstTimestamp.has_value());
}

TEST(DiagnosticsStore, LogKeepsNewest200InCallOrder)
{
    // With no advance, every entry shares one timestamp, so the id check below cannot lean on time
    // to tell entries apart.
    bc::FakeClock clock; // every entry in the same millisecond
    DiagnosticsStore d(clock, noStore);
    QSignalSpy changed(&d, &DiagnosticsStore::entriesChanged);
    // 250 calls against a cap of 200: m0 to m49 drop out, index 0 holds the newest (m249) and
    // index 199 holds 249 - 199 = m50.
    for (int i = 0; i < 250; ++i)
        d.log(QString("m%1").arg(i), DiagnosticEntry::Level::info, DiagnosticEntry::Category::usernoted);
    ASSERT_EQ(d.entries().size(), DiagnosticsStore::maxEntries);
    EXPECT_EQ(d.entries().first().message, "m249");
    EXPECT_EQ(d.entries().last().message, "m50");
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(d.entries()[i].message, QString("m%1").arg(249 - i));
    EXPECT_EQ(d.entries().first().timestamp, clock.now());
    EXPECT_EQ(d.entries().first().category, DiagnosticEntry::Category::usernoted);
    EXPECT_NE(d.entries()[0].id, d.entries()[1].id);
    // At least one change signal per log call.
    EXPECT_GE(changed.count(), 250);

    d.setEntries({});
    EXPECT_TRUE(d.entries().isEmpty());
}

TEST(DiagnosticsStore, CountdownRunsThirtyTicksThenStops)
{
    bc::FakeClock clock;
    DiagnosticsStore d(clock, noStore);
    QSignalSpy polling(&d, &DiagnosticsStore::isPollingChanged);
    d.startPollCountdown();
    EXPECT_TRUE(d.isPolling());
    EXPECT_DOUBLE_EQ(d.nextPollIn(), 30.0);
    EXPECT_EQ(clock.pending(), 1);

    // 29 one-second ticks take 30 down to 1, and the countdown is still running.
    clock.advance(29000);
    EXPECT_DOUBLE_EQ(d.nextPollIn(), 1.0);
    EXPECT_TRUE(d.isPolling());
    // The 30th tick reaches 0, ends polling and leaves no tick scheduled, so the later 5000 ms
    // change nothing.
    clock.advance(1000);
    EXPECT_DOUBLE_EQ(d.nextPollIn(), 0.0);
    EXPECT_FALSE(d.isPolling());
    EXPECT_EQ(clock.pending(), 0);
    clock.advance(5000);
    EXPECT_DOUBLE_EQ(d.nextPollIn(), 0.0);
    EXPECT_EQ(polling.last().at(0).toBool(), false);
}

TEST(DiagnosticsStore, RestartResetsWithoutSecondTimer)
{
    bc::FakeClock clock;
    DiagnosticsStore d(clock, noStore);
    d.startPollCountdown();
    // 10500 ms gives 10 whole ticks (30 to 20), with half a second on the way to the next.
    clock.advance(10500);
    EXPECT_DOUBLE_EQ(d.nextPollIn(), 20.0);
    d.startPollCountdown();
    EXPECT_DOUBLE_EQ(d.nextPollIn(), 30.0);
    // One pending tick after the restart: the earlier timer was replaced, not joined by a second
    // one.
    EXPECT_EQ(clock.pending(), 1);
    clock.advance(1000);
    EXPECT_DOUBLE_EQ(d.nextPollIn(), 29.0); // one tick per second, not two
    clock.advance(28000);
    EXPECT_DOUBLE_EQ(d.nextPollIn(), 1.0);
    EXPECT_TRUE(d.isPolling());
    clock.advance(1000);
    EXPECT_FALSE(d.isPolling());

    // A start from idle counts again.
    d.startPollCountdown();
    EXPECT_TRUE(d.isPolling());
    EXPECT_EQ(clock.pending(), 1);
}

TEST(DiagnosticsStore, CountdownOfDestroyedStoreDoesNothing)
{
    bc::FakeClock clock;
    auto d = std::make_unique<DiagnosticsStore>(clock, noStore);
    d->startPollCountdown();
    // The store is destroyed with a tick still scheduled; advancing the clock afterwards must not
    // reach it, and passing means nothing failed.
    d.reset();
    clock.advance(5000);
    SUCCEED();
}

TEST_F(StoreTest, RefreshStatsLoadsOffMainThreadAndPublishesOnIt)
{
    bc::CofraStore& s = open();
    s.insert(notification().bundle("com.a").title("a").body("b").at(kNow));
    s.insert(notification().bundle("com.b").title("a").body("b").at(kNow));
    QThread* loadedOn = nullptr;
    // The source records the thread it is called on before handing back the store holding two rows
    // of two bundles.
    DiagnosticsStore d(*clock, [&]() -> bc::CofraStore& {
        loadedOn = QThread::currentThread();
        return s;
    });
    QThread* publishedOn = nullptr;
    QObject::connect(&d, &DiagnosticsStore::cofraStatsChanged, [&] { publishedOn = QThread::currentThread(); });
    d.refreshCofraStats();
    ASSERT_TRUE(bctest::waitUntil([&] { return publishedOn != nullptr; }));
    EXPECT_EQ(publishedOn, QCoreApplication::instance()->thread());
    EXPECT_NE(loadedOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(d.cofraStats().totalCount, 2);
    EXPECT_EQ(d.cofraStats().distinctAppsCount, 2);
}

TEST(DiagnosticEntry, CategoryRawValues)
{
    QStringList raws;
    for (auto c : DiagnosticEntry::allCategories())
        raws << DiagnosticEntry::rawValue(c);
    // Raw values are case-sensitive: the usernoted category's raw value is "DB", and a lower-case
    // or empty name gives no category.
    EXPECT_EQ(raws, (QStringList { "AX", "DB", "Legacy", "Cofra", "System" }));
    EXPECT_EQ(DiagnosticEntry::categoryFromRawValue("Cofra"), DiagnosticEntry::Category::cofra);
    EXPECT_EQ(DiagnosticEntry::categoryFromRawValue("cofra"), std::nullopt);
    EXPECT_EQ(DiagnosticEntry::categoryFromRawValue("DB"), DiagnosticEntry::Category::usernoted);
    EXPECT_EQ(DiagnosticEntry::categoryFromRawValue(""), std::nullopt);
}
