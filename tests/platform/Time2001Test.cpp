#include "platform/Time2001.h"

#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace t = bc::time2001;

TEST(Time2001, ConvertsToTheMillisecond)
{
    const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    EXPECT_DOUBLE_EQ(t::fromDateTime(epoch), 0.0);
    EXPECT_EQ(t::toDateTime(0.0).toMSecsSinceEpoch(), 978307200000LL);

    for (double s : { 0.001, 754321987.123, -12345.678, 1.0e9 + 0.999 }) {
        const QDateTime dt = t::toDateTime(s);
        EXPECT_EQ(dt.toMSecsSinceEpoch(), std::llround((s + 978307200.0) * 1000.0)) << s;
        EXPECT_NEAR(t::fromDateTime(dt), s, 0.0005) << s;
    }
    // A moment expressed in another zone is the same instant.
    const QDateTime berlin(QDate(2024, 3, 31), QTime(3, 0, 0, 250), QTimeZone("Europe/Berlin"));
    EXPECT_DOUBLE_EQ(t::fromDateTime(berlin), t::fromDateTime(berlin.toUTC()));
    EXPECT_DOUBLE_EQ(t::fromUnix(t::toUnix(1234.5)), 1234.5);
    EXPECT_DOUBLE_EQ(t::toUnix(0), 978307200.0);

    // Values no date can hold do not crash the conversion.
    EXPECT_TRUE(t::toDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());
    EXPECT_TRUE(t::toDateTime(1e300).isValid());
}

TEST(Time2001, DayKeysAndStrictParsing)
{
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime lateUtc(QDate(2024, 6, 1), QTime(22, 30), QTimeZone::utc());
    EXPECT_EQ(t::dayKey(lateUtc, berlin), QStringLiteral("2024-06-02"));
    EXPECT_EQ(t::dayKey(lateUtc, QTimeZone::utc()), QStringLiteral("2024-06-01"));

    EXPECT_EQ(t::parseDayKey(QStringLiteral("2024-02-29")), QDate(2024, 2, 29));
    for (const char* bad : { "", "2024-3-31", "2023-02-29", "2024-13-01", "2024-03-31x", " 2024-03-31", "31.03.2024" })
        EXPECT_EQ(t::parseDayKey(QString::fromLatin1(bad)), std::nullopt) << bad;
}

TEST(Time2001, LocalDayBoundsFollowDaylightSaving)
{
    const QTimeZone berlin("Europe/Berlin");
    struct Case { QDate day; double hours; };
    for (const Case& c : { Case { QDate(2024, 3, 31), 23 }, { QDate(2024, 10, 27), 25 }, { QDate(2024, 6, 1), 24 } }) {
        const auto [start, end] = t::localDayBounds(c.day, berlin);
        EXPECT_DOUBLE_EQ(end - start, c.hours * 3600) << c.day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(t::toDateTime(start).toTimeZone(berlin).time(), QTime(0, 0));
        EXPECT_EQ(t::toDateTime(end).toTimeZone(berlin).date(), c.day.addDays(1));
        EXPECT_EQ(t::toDateTime(end).toTimeZone(berlin).time(), QTime(0, 0));
    }
    // A zone whose clocks jump at midnight: the day starts at the first moment that exists.
    const QTimeZone santiago("America/Santiago");
    const auto [start, end] = t::localDayBounds(QDate(2024, 9, 8), santiago);
    EXPECT_EQ(t::toDateTime(start).toTimeZone(santiago).date(), QDate(2024, 9, 8));
    EXPECT_DOUBLE_EQ(end - start, 23 * 3600.0);
}

TEST(Time2001, CutoffNeverWrapsIntoTheFuture)
{
    const double now = 750000000.0;
    EXPECT_DOUBLE_EQ(t::cutoffBefore(now, 30, 86400.0), now - 30 * 86400.0);
    EXPECT_DOUBLE_EQ(t::cutoffBefore(now, 0, 3600.0), now);
    // Amounts whose product overflows a 64-bit integer still lie far in the past.
    for (long long huge : { std::numeric_limits<long long>::max(), 106751991167301LL, 1LL << 62, 4294967296LL }) {
        for (double unit : { 86400.0, 3600.0 }) {
            const double cut = t::cutoffBefore(now, huge, unit);
            EXPECT_TRUE(std::isfinite(cut)) << huge;
            EXPECT_LT(cut, -1e12) << huge << " x " << unit;
        }
    }
}
