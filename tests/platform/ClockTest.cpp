#include "support/fakes/FakeClock.h"

#include "support/TestUtil.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using bc::FakeClock;

TEST(FakeClock, RunsDueWorkInTimeOrderAtItsDueTime)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000);
    FakeClock clock(start);
    QObject ctx;
    std::vector<std::pair<int, qint64>> ran; // (label, ms since start at the time it ran)
    const auto at = [&](int label) { return [&, label] { ran.emplace_back(label, start.msecsTo(clock.now())); }; };
    clock.singleShot(300, &ctx, at(3));
    clock.singleShot(100, &ctx, at(1));
    clock.singleShot(100, &ctx, at(2)); // same time: order of scheduling
    clock.singleShot(1000, &ctx, at(4));
    EXPECT_EQ(clock.pending(), 4);

    clock.advance(300);
    EXPECT_EQ(ran, (std::vector<std::pair<int, qint64>> { { 1, 100 }, { 2, 100 }, { 3, 300 } }));
    EXPECT_EQ(start.msecsTo(clock.now()), 300);
    EXPECT_EQ(clock.pending(), 1);

    // Work scheduled by due work within the same advance also runs, at its own time.
    ran.clear();
    clock.singleShot(100, &ctx, [&] { clock.singleShot(100, &ctx, at(5)); });
    clock.advance(700);
    EXPECT_EQ(ran, (std::vector<std::pair<int, qint64>> { { 5, 500 }, { 4, 1000 } }));
}

TEST(FakeClock, SettingTheWallClockLeavesPendingWorkDueOnTime)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000);
    FakeClock clock(start);
    QObject ctx;
    int runs = 0;
    clock.singleShot(30000, &ctx, [&] { ++runs; });
    clock.advance(10000);
    clock.set(start.addSecs(-3600)); // set back an hour
    EXPECT_EQ(clock.monotonicMs(), 10000);
    clock.advance(20000);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(clock.now(), start.addSecs(-3600 + 20));
    EXPECT_EQ(clock.monotonicMs(), 30000);
    clock.set(start.addSecs(7200)); // and forward two hours: nothing falls due by that alone
    clock.singleShot(1000, &ctx, [&] { ++runs; });
    clock.set(start.addSecs(10800));
    EXPECT_EQ(clock.pending(), 1);
    clock.advance(1000);
    EXPECT_EQ(runs, 2);
}

TEST(FakeClock, CancelAndVanishedContextSkipWork)
{
    FakeClock clock;
    int runs = 0;
    auto ctx = std::make_unique<QObject>();
    const quint64 cancelled = clock.singleShot(10, ctx.get(), [&] { ++runs; });
    clock.singleShot(10, ctx.get(), [&] { ++runs; });
    clock.singleShot(10, nullptr, [&] { runs += 10; });
    clock.cancel(cancelled);
    clock.cancel(9999); // unknown handle: nothing happens
    ctx.reset();
    clock.advance(10);
    EXPECT_EQ(runs, 10);
    EXPECT_EQ(clock.pending(), 0);
}

TEST(SystemClock, RunsOnEventLoopAndCancels)
{
    bc::Clock& clock = bc::Clock::system();
    QObject ctx;
    bool ran = false, cancelledRan = false, noCtxRan = false;
    clock.singleShot(1, &ctx, [&] { ran = true; });
    const quint64 h = clock.singleShot(1, &ctx, [&] { cancelledRan = true; });
    clock.singleShot(1, nullptr, [&] { noCtxRan = true; });
    clock.cancel(h);
    EXPECT_TRUE(bctest::waitUntil([&] { return ran && noCtxRan; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(cancelledRan);
    EXPECT_LE(std::abs(clock.now().msecsTo(QDateTime::currentDateTime())), 1000);
    const qint64 before = clock.monotonicMs();
    bctest::waitUntil([] { return false; }, 20);
    EXPECT_GE(clock.monotonicMs() - before, 20);
}

// A clock that goes before the owner of one of its pending timers (static objects at exit):
// the timer's later destruction must not touch the clock.
TEST(SystemClock, PendingTimerMayOutliveTheClock)
{
    auto owner = std::make_unique<QObject>();
    auto clock = std::make_unique<bc::SystemClock>();
    bool ran = false;
    clock->singleShot(60000, owner.get(), [&] { ran = true; });
    clock.reset();
    owner.reset(); // destroys the timer
    EXPECT_FALSE(ran);
}
