#pragma once
// Date texts of the archive window's views.
#include <QDateTime>
#include <QString>
namespace bc::ArchiveFormatters {
QString dateTime(const QDateTime& t); // medium date and medium time
QString time(const QDateTime& t);     // medium time
QString fullDate(const QDateTime& t); // full date, no time
} // namespace bc::ArchiveFormatters
