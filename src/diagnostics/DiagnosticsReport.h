#pragma once
// The two plain-text diagnostics reports: the one copied to the clipboard (never masked) and the
// one exported to a file, which in safe mode masks the log lines that name a captured
// notification. Both are lines joined by line feeds, ending in "=== End of Report ===".

#include "diagnostics/DiagnosticsSnapshot.h"
#include "platform/LoginItemService.h"

#include <QDateTime>
#include <QUuid>

namespace bc {

class DiagnosticsReport {
public:
    // How many of the newest log entries each report lists.
    static constexpr int copyLogLines = 20;
    static constexpr int exportLogLines = 50;

    // Reads the probes from the platform layers; main thread.
    static ReportProbes probe();
    static QString launchAtLoginText(LoginItemService::Status status);

    static QString buildCopyReport(const ReportProbes& probes, const CofraStats& stats,
        const QList<DiagnosticEntry>& entries, const QString& dbPath, const QDateTime& now = QDateTime::currentDateTime());
    // Touches no shared state; any thread.
    static QString buildExportReport(const DiagnosticsSnapshot& snapshot, bool includeContent,
        const QDateTime& now = QDateTime::currentDateTime(), const QUuid& reportId = QUuid::createUuid());

    // Safe mode's rule: "Captured [Mail] New message" -> "Captured notification from [Mail]",
    // "[Chat] Hi" -> "Notification from [Chat]"; other messages unchanged.
    static QString maskMessage(const QString& message);
    // "[14:03:07.250] [Legacy  ] message".
    static QString logLine(const DiagnosticEntry& entry, const QString& message);
    // "Brindlecast_Diagnostics_2025-03-07_0915.txt".
    static QString defaultReportFileName(const QDateTime& now = QDateTime::currentDateTime());
    // "14:03:07.250": 24-hour time with milliseconds, in the user's locale and zone.
    static QString logTime(const QDateTime& dt);
    // "2025-03-07_0915", for proposed file names.
    static QString fileStamp(const QDateTime& dt);
    // Medium date and short time in the user's locale and zone.
    static QString dateTimeText(const QDateTime& dt);
    // A count with the locale's digit grouping.
    static QString countText(qint64 n);
    // The archive's path with the home folder written "~".
    static QString homeRelativePath(const QString& path);
};

} // namespace bc
