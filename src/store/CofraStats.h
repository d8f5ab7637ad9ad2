#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace bc {

struct CofraStats {
    qint64 totalCount = 0;
    qint64 pinnedCount = 0;
    qint64 distinctAppsCount = 0;
    std::optional<QDateTime> firstTimestamp;
    std::optional<QDateTime> lastTimestamp;
    qint64 fileSizeBytes = 0; // the database file
    qint64 walSizeBytes = 0;  // its write-ahead log (-wal), which holds the latest rows until a checkpoint

    // The archive's size on disk: the file with its log.
    qint64 sizeBytes() const { return fileSizeBytes + walSizeBytes; }
    // Reads the two sizes of the archive at dbPath from the files' status; no file is opened.
    void readFileSizes(const QString& dbPath);

    // sizeBytes() as "512 B", "1.5 KB", "2.00 MB", "1.00 GB": 1024-based, always with a
    // decimal point.
    QString formattedSize() const;
    static QString formatSize(qint64 bytes);
};

} // namespace bc
