#include "platform/Time2001.h"

#include <QTimeZone>
#include <cmath>
#include <iomanip>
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

namespace {

// Seconds with four decimals, as text and back, like a time stored by another program.
double decimalSeconds(qint64 tenThousandths)
{
    const qint64 a = tenThousandths < 0 ? -tenThousandths : tenThousandths;
    const QByteArray text = (tenThousandths < 0 ? "-" : "") + QByteArray::number(a / 10000) + '.'
        + QByteArray::number(a % 10000).rightJustified(4, '0');
    return text.toDouble();
}

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

} // namespace

TEST(Time2001, CutsToTheMillisecondNeverRoundsUp)
{
    struct Case {
        double seconds;
        qint64 msSince2001;
    };
    const Case cases[] = {
        { 0.0004, 0 }, { 0.0009999, 0 }, { 0.001, 1 }, { 0.9996, 999 }, { 59.9999, 59999 },
        { -0.0004, -1 }, { -0.001, -1 }, { -0.0011, -2 }, { -0.9996, -1000 }, { -12345.678, -12345678 },
        { 754321987.123, 754321987123 }, { 754321987.1239, 754321987123 }, { 754321987.9996, 754321987999 },
        { 1.0e9 + 0.999, 1000000000999 }, { 1.0e9 + 0.9999, 1000000000999 },
    };
    for (const Case& c : cases) {
        const qint64 ms = t::toDateTime(c.seconds).toMSecsSinceEpoch() - 978307200000LL;
        EXPECT_EQ(ms, c.msSince2001) << std::setprecision(17) << c.seconds;
        EXPECT_EQ(t::toDateTime(c.seconds, QTimeZone::utc()).toMSecsSinceEpoch() - 978307200000LL, c.msSince2001)
            << std::setprecision(17) << c.seconds;
    }

    // The last moment of a day stays on that day, in any zone.
    for (const char* zoneId : { "Europe/Berlin", "Pacific/Kiritimati", "America/Santiago", "UTC" }) {
        const QTimeZone zone(zoneId);
        const double end = t::localDayBounds(QDate(2024, 6, 1), zone).second;
        const QDateTime last = t::toDateTime(end - 0.0004);
        EXPECT_EQ(t::dayKey(last, zone), QStringLiteral("2024-06-01")) << zoneId;
        EXPECT_EQ(last.toTimeZone(zone).time(), QTime(23, 59, 59, 999)) << zoneId;
    }
    EXPECT_EQ(t::toDateTime(-0.0004).toUTC(), QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc()));

    // Every time written with four decimals, near 2001 and near now, on both sides of zero: the
    // milliseconds are the first three decimals (rounded down for negative times), and a time
    // read back as seconds is the same millisecond again.
    for (const qint64 base : { 0LL, -1LL, -12346LL, 754321987LL, 1000000000LL, 3000000000LL }) {
        for (qint64 k = base * 10000 - 12000; k <= base * 10000 + 12000; ++k) {
            const double seconds = decimalSeconds(k);
            const QDateTime dt = t::toDateTime(seconds, QTimeZone::utc());
            const qint64 expected = floorDiv(k, 10);
            ASSERT_EQ(dt.toMSecsSinceEpoch() - 978307200000LL, expected) << std::setprecision(17) << seconds;
            ASSERT_EQ(t::toDateTime(t::fromDateTime(dt)).toMSecsSinceEpoch(), dt.toMSecsSinceEpoch())
                << std::setprecision(17) << seconds;
        }
    }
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
