#pragma once
// Dates as the export files write them: the day key "yyyy-MM-dd" and the time of day "HH:mm:ss"
// of a moment in the exporting machine's time zone, with the digits of the user's locale, and
// the two generation stamps in fixed US English. One instance per export, on one thread: it
// remembers the zone's offset between two transitions and the last day it wrote, so a list of
// 100,000 notifications costs no time-zone lookup per row.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <limits>

namespace bc {

class ExportDates {
public:
    explicit ExportDates(const QLocale& locale = QLocale(), const QTimeZone& zone = QTimeZone::systemTimeZone());

    // "2026-03-05" of the moment in the zone.
    QString dayKey(const QDateTime& moment);
    // "14:07:09" of the moment in the zone (24-hour clock).
    QString timeOfDay(const QDateTime& moment);
    void appendDayKey(QString& out, const QDateTime& moment);
    void appendTimeOfDay(QString& out, const QDateTime& moment);

    // "2026-03-05 14:07:09": the text report's stamp, en_US, in the zone.
    QString textReportStamp(const QDateTime& moment) const;
    // "5 March 2026, 14:07": the PDF report's stamp, en_US, in the zone.
    QString pdfReportStamp(const QDateTime& moment) const;

    const QTimeZone& zone() const { return m_zone; }

private:
    // Seconds of wall-clock time in the zone since 1970-01-01 00:00.
    qint64 localSeconds(const QDateTime& moment);
    void appendDigits(QString& out, int value, int width) const;
    // The slow, general path: what QLocale writes for the pattern.
    QString viaLocale(const QDateTime& moment, const QString& pattern) const;

    QLocale m_locale;
    QTimeZone m_zone;
    bool m_zoneIsLocal = false; // the zone of the process's local time
    char16_t m_zero = u'0'; // the locale's zero digit; 0 when it needs more than one UTF-16 unit
    // The offset from UTC that holds for UTC milliseconds in [m_from, m_to).
    qint64 m_from = 1;
    qint64 m_to = 0;
    int m_offsetSeconds = 0;
    // The last day written.
    qint64 m_lastDay = std::numeric_limits<qint64>::min();
    QString m_lastDayKey;
};

} // namespace bc
