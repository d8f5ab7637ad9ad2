#include "platform/Time2001.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace bc::time2001 {

double fromDateTime(const QDateTime& dt)
{
    return static_cast<double>(dt.toMSecsSinceEpoch()) / 1000.0 - kUnixOffset;
}

namespace {

qint64 toUnixMSecs(double seconds2001)
{
    if (!std::isfinite(seconds2001))
        seconds2001 = 0;
    const double ms = std::round((seconds2001 + kUnixOffset) * 1000.0);
    // Clamp to what QDateTime can hold (well beyond any real notification).
    const double limit = 8.0e15;
    return static_cast<qint64>(std::clamp(ms, -limit, limit));
}

} // namespace

QDateTime toDateTime(double seconds2001)
{
    return QDateTime::fromMSecsSinceEpoch(toUnixMSecs(seconds2001));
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
