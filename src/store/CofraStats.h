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
    qint64 fileSizeBytes = 0;

    // "512 B", "1.5 KB", "2.00 MB", "1.00 GB": 1024-based, always with a decimal point.
    QString formattedSize() const;
    static QString formatSize(qint64 bytes);
};

} // namespace bc
