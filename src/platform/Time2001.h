#pragma once
// The archive and the system notification databases count time in seconds since
// 2001-01-01 00:00:00 UTC. Every conversion goes through these helpers.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace bc::time2001 {

inline constexpr double kUnixOffset = 978307200.0;
inline constexpr qint64 kUnixOffsetMSecs = 978307200000LL;

// Seconds since 2001 of a date and time (millisecond precision).
double fromDateTime(const QDateTime& dt);
// The date and time of seconds since 2001, in local time, cut (not rounded) to the millisecond.
QDateTime toDateTime(double seconds2001);
// The same moment in UTC: no zone to look up, the fast form for many rows whose every display
// converts to the zone it shows.
QDateTime toUtcDateTime(double seconds2001);
// The same in a given zone. With QTimeZone::systemTimeZone() taken once, this is the fast form
// for converting many times in a row (local time looks the zone up again on every conversion).
QDateTime toDateTime(double seconds2001, const QTimeZone& zone);
double fromUnix(double unixSeconds);
double toUnix(double seconds2001);

// Day key "yyyy-MM-dd" of a moment, in the given zone (default: the local zone).
QString dayKey(const QDateTime& dt, const QTimeZone& zone = QTimeZone::systemTimeZone());
// Parses a day key strictly ("yyyy-MM-dd", Gregorian); nullopt when it does not parse.
std::optional<QDate> parseDayKey(const QString& key);
// Local midnight at the start of a day and at the start of the next day, as seconds since 2001.
// Daylight-saving days are 23 or 25 hours long.
std::pair<double, double> localDayBounds(const QDate& day, const QTimeZone& zone = QTimeZone::systemTimeZone());

// now - amount * unitSeconds without overflow: huge ages clamp to the earliest representable time.
double cutoffBefore(double nowSeconds2001, long long amount, double unitSeconds);

} // namespace bc::time2001
