#include "platform/Time2001.h"

#include <QRegularExpression>
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace bc::time2001 {

double fromDateTime(const QDateTime& dt)
{
    // Milliseconds since 2001 first, in whole numbers: one division then gives the double nearest
    // to the exact value, which toDateTime() reads back as the same millisecond.
    return static_cast<double>(dt.toMSecsSinceEpoch() - kUnixOffsetMSecs) / 1000.0;
}

namespace {

// Times are cut to the millisecond, never rounded up: 23:59:59.9996 is still on its own day, and
// -0.0004 is a millisecond before 2001, not 2001 itself.
qint64 toUnixMSecs(double seconds2001)
{
    if (!std::isfinite(seconds2001))
        seconds2001 = 0;
    // Clamp to what QDateTime can hold (well beyond any real notification).
    const double limit = 8.0e12;
    seconds2001 = std::clamp(seconds2001, -limit, limit);
    // Whole seconds and their fraction apart, both exact, so no large sum adds an error first.
    const double whole = std::floor(seconds2001);
    const double millis = (seconds2001 - whole) * 1000.0;
    double cut = std::floor(millis);
    // A time the double cannot tell from the next millisecond is that millisecond: 0.123 is stored
    // a hair below 123 ms. The double's own spacing at this magnitude decides (0.1 us around now),
    // with a floor for the products' rounding. The next double above a finite non-negative one is
    // the one whose bits count one higher (std::nextafter's answer, without a library call per row).
    const double magnitude = std::fabs(seconds2001);
    const double above = std::bit_cast<double>(std::bit_cast<quint64>(magnitude) + 1);
    const double spacing = (above - magnitude) * 1000.0;
    if (cut + 1.0 - millis <= std::max(2.0 * spacing, 1e-9))
        cut += 1.0;
    return static_cast<qint64>(whole) * 1000 + kUnixOffsetMSecs + static_cast<qint64>(cut);
}

} // namespace

QDateTime toDateTime(double seconds2001)
{
    return QDateTime::fromMSecsSinceEpoch(toUnixMSecs(seconds2001));
}

QDateTime toUtcDateTime(double seconds2001)
{
    return QDateTime::fromMSecsSinceEpoch(toUnixMSecs(seconds2001), Qt::UTC);
}

QDateTime toDateTime(double seconds2001, const QTimeZone& zone)
{
    return QDateTime::fromMSecsSinceEpoch(toUnixMSecs(seconds2001), zone);
}

double fromUnix(double unixSeconds) { return unixSeconds - kUnixOffset; }
double toUnix(double seconds2001) { return seconds2001 + kUnixOffset; }

QString dayKey(const QDateTime& dt, const QTimeZone& zone)
{
    return dt.toTimeZone(zone).date().toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QDate> parseDayKey(const QString& key)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const auto m = pattern.match(key);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::pair<double, double> localDayBounds(const QDate& day, const QTimeZone& zone)
{
    const QDateTime start = day.startOfDay(zone);
    const QDateTime end = day.addDays(1).startOfDay(zone);
    return { fromDateTime(start), fromDateTime(end) };
}

double cutoffBefore(double nowSeconds2001, long long amount, double unitSeconds)
{
    // Long double keeps the product exact enough and free of integer wrap-around.
    const long double span = static_cast<long double>(amount) * static_cast<long double>(unitSeconds);
    const long double cut = static_cast<long double>(nowSeconds2001) - span;
    if (cut < -static_cast<long double>(std::numeric_limits<double>::max()))
        return -std::numeric_limits<double>::max();
    if (cut > static_cast<long double>(std::numeric_limits<double>::max()))
        return std::numeric_limits<double>::max();
    return static_cast<double>(cut);
}

} // namespace bc::time2001
