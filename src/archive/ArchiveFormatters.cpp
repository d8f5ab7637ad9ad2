/*
 * Formats a time in the local time zone with the current locale's short formats: date and time
 * joined by a comma, the time alone, or the long-format date alone.
 */
#include "archive/ArchiveFormatters.h"
#include <QLocale>
namespace bc::ArchiveFormatters {
QString dateTime(const QDateTime& t)
{
    const QLocale l;
    return l.toString(t.toLocalTime().date(), QLocale::ShortFormat) + QStringLiteral(", ") + l.toString(t.toLocalTime().time(), QLocale::ShortFormat);
}
QString time(const QDateTime& t) { return QLocale().toString(t.toLocalTime().time(), QLocale::ShortFormat); }
QString fullDate(const QDateTime& t) { return QLocale().toString(t.toLocalTime().date(), QLocale::LongFormat); }
} // namespace bc::ArchiveFormatters
