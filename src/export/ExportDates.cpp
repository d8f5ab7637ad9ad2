/*
 * Turns moments into wall-clock seconds in the chosen zone, then into day keys and times of day,
 * written digit by digit from the locale's zero. localSeconds() caches the zone's offset for the
 * span between two transitions, and appendDayKey() caches the text of the last day. A locale whose
 * zero digit needs two UTF-16 units, or a year outside 0–9999, goes through QLocale instead.
 */
#include "export/ExportDates.h"

#include <limits>

namespace bc {

namespace {

constexpr qint64 kDaySeconds = 86400;
constexpr qint64 kUnixEpochJulianDay = 2440588;

// Rounds toward negative infinity. floorDiv(-1, 1000) is -1 where plain division gives 0, so
// instants before 1970 fall on the previous second and the previous day.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

struct CivilDate {
    qint64 year;
    int month;
    int day;
};

// The proleptic Gregorian date of a day counted from 1970-01-01.
CivilDate civilFromDays(qint64 z)
{
    // Example: z = 0 becomes 719468, giving era 4, doe 135080, yoe 369, doy 306 and mp 10, which
    // yields day 1, month 1 and year 369 + 1600 + 1 = 1970.
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return { yoe + era * 400 + (month <= 2 ? 1 : 0), month, day };
}

} // namespace

ExportDates::ExportDates(const QLocale& locale, const QTimeZone& zone)
    : m_locale(locale), m_zone(zone.isValid() ? zone : QTimeZone::utc())
    , m_zoneIsLocal(m_zone == QTimeZone::systemTimeZone())
{
    const QString zero = m_locale.zeroDigit();
    // A zero digit of more than one unit leaves m_zero at 0, which sends every date and time
    // through viaLocale.
    m_zero = zero.size() == 1 ? zero.at(0).unicode() : 0;
}

qint64 ExportDates::localSeconds(const QDateTime& moment)
{
    // A local time holds its wall-clock fields already; asking it for UTC would run the C
    // library's conversion (which looks at /etc/localtime again) once per row.
    if (m_zoneIsLocal && moment.timeSpec() == Qt::LocalTime)
        return (moment.date().toJulianDay() - kUnixEpochJulianDay) * kDaySeconds
            + moment.time().msecsSinceStartOfDay() / 1000;
    const qint64 utcMsecs = moment.toMSecsSinceEpoch();
    // Only a moment outside the cached span [m_from, m_to) asks the zone for its offset. The
    // starting values m_from 1 and m_to 0 make the first call always miss.
    if (utcMsecs < m_from || utcMsecs >= m_to) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(utcMsecs, QTimeZone::utc());
        m_offsetSeconds = m_zone.offsetFromUtc(at);
        // The offset holds from the last transition at or before this instant to the next one.
        const QTimeZone::OffsetData before = m_zone.previousTransition(at.addMSecs(1));
        const QTimeZone::OffsetData after = m_zone.nextTransition(at);
        m_from = before.atUtc.isValid() ? before.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        m_to = after.atUtc.isValid() ? after.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
        if (m_from > utcMsecs || m_to <= utcMsecs) { // no usable transition data: this instant only
            m_from = utcMsecs;
            m_to = utcMsecs + 1;
        }
    }
    // Example: utcMsecs -1500 floors to -2 s, and an offset of 3600 gives 3598 local seconds.
    return floorDiv(utcMsecs, 1000) + m_offsetSeconds;
}

void ExportDates::appendDigits(QString& out, int value, int width) const
{
    char16_t buf[8];
    // Digits are written from the last one backwards and padded with the locale's zero, so width 4
    // turns year 987 into 0987.
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = char16_t(m_zero + value % 10);
        value /= 10;
    }
    out.append(reinterpret_cast<const QChar*>(buf), width);
}

QString ExportDates::viaLocale(const QDateTime& moment, const QString& pattern) const
{
    return m_locale.toString(moment.toTimeZone(m_zone), pattern);
}

void ExportDates::appendDayKey(QString& out, const QDateTime& moment)
{
    if (!moment.isValid())
        return;
    // Example: local seconds -1 give day -1, which is 1969-12-31, where truncation would give day
    // 0.
    const qint64 day = floorDiv(localSeconds(moment), kDaySeconds);
    if (day != m_lastDay) {
        const CivilDate d = civilFromDays(day);
        m_lastDayKey.clear();
        // Negative years, years beyond four digits and multi-unit zero digits are left to
        // QLocale's pattern.
        if (m_zero == 0 || d.year < 0 || d.year > 9999) {
            m_lastDayKey = viaLocale(moment, QStringLiteral("yyyy-MM-dd"));
        } else {
            appendDigits(m_lastDayKey, int(d.year), 4);
            m_lastDayKey += u'-';
            appendDigits(m_lastDayKey, d.month, 2);
            m_lastDayKey += u'-';
            appendDigits(m_lastDayKey, d.day, 2);
        }
        m_lastDay = day;
    }
    out += m_lastDayKey;
}

void ExportDates::appendTimeOfDay(QString& out, const QDateTime& moment)
{
    if (!moment.isValid())
        return;
    if (m_zero == 0) {
        out += viaLocale(moment, QStringLiteral("HH:mm:ss"));
        return;
    }
    const qint64 local = localSeconds(moment);
    // The seconds into the local day stay in 0–86399 even before 1970: local -1 gives 86399, which
    // is 23:59:59.
    const int s = int(local - floorDiv(local, kDaySeconds) * kDaySeconds);
    // "HH:mm:ss" put together here and added in one piece.
    char16_t text[8];
    // Example: s = 50829 splits into 14, 7 and 9, written as 14:07:09 in the locale's digits.
    const int fields[] = { s / 3600, s / 60 % 60, s % 60 };
    for (int i = 0; i < 3; ++i) {
        text[3 * i] = char16_t(m_zero + fields[i] / 10);
        text[3 * i + 1] = char16_t(m_zero + fields[i] % 10);
        if (i < 2)
            text[3 * i + 2] = u':';
    }
    out.append(reinterpret_cast<const QChar*>(text), 8);
}

QString ExportDates::dayKey(const QDateTime& moment)
{
    QString out;
    appendDayKey(out, moment);
    return out;
}

QString ExportDates::timeOfDay(const QDateTime& moment)
{
    QString out;
    appendTimeOfDay(out, moment);
    return out;
}

QString ExportDates::textReportStamp(const QDateTime& moment) const
{
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(moment.toTimeZone(m_zone), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString ExportDates::pdfReportStamp(const QDateTime& moment) const
{
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(moment.toTimeZone(m_zone), QStringLiteral("d MMMM yyyy, HH:mm"));
}

} // namespace bc
