#include "store/CofraStats.h"

#include <QFile>
#include <QLocale>
#include <sys/stat.h>

namespace bc {

QString CofraStats::formatSize(qint64 bytes)
{
    // QLocale::c() keeps the decimal point a "." whatever locale the process runs under.
    const QLocale c = QLocale::c();
    const double s = static_cast<double>(bytes);
    if (bytes < 1024)
        return c.toString(s, 'f', 0) + QStringLiteral(" B");
    if (bytes < 1048576)
        return c.toString(s / 1024.0, 'f', 1) + QStringLiteral(" KB");
    if (bytes < 1073741824)
        return c.toString(s / 1048576.0, 'f', 2) + QStringLiteral(" MB");
    return c.toString(s / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

QString CofraStats::formattedSize() const { return formatSize(sizeBytes()); }

void CofraStats::readFileSizes(const QString& dbPath)
{
    const auto regularFileSize = [](const QString& path) -> qint64 {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    };
    fileSizeBytes = regularFileSize(dbPath);
    // A log without its database is no archive.
    walSizeBytes = fileSizeBytes > 0 ? regularFileSize(dbPath + QStringLiteral("-wal")) : 0;
}

} // namespace bc
