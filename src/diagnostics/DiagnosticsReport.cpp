/*
 * Builds the two plain-text diagnostics reports line by line and supplies their formatting
 * helpers. probe() gathers the version, system name, permission and login-item states and the
 * SQLite version from the platform layers. Both builders lay out the same title, app, system,
 * permissions and database sections, then the newest log entries. The copy report takes the given
 * database path made absolute and lists up to copyLogLines messages as they are. The export report
 * takes probes, stats and entries from a snapshot, adds a report ID, mode and SQLite line, writes
 * the archive path relative to home, and masks messages unless includeContent is set. All dates
 * and times use the current locale and local time zone.
 */
#include "diagnostics/DiagnosticsReport.h"

#include "platform/Accessibility.h"
#include "platform/LaunchAgentManager.h"
#include "platform/Paths.h"
#include "ui/DateFormats.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QSysInfo>
#include <sqlite3.h>

namespace bc {

namespace {

// Shown where the archive has no first or last timestamp.
const QString kDash = QStringLiteral("\u2014");

QString grantedText(bool granted)
{
    return granted ? QStringLiteral("granted") : QStringLiteral("not granted");
}

QString optionalDate(const std::optional<QDateTime>& dt)
{
    return dt ? DiagnosticsReport::dateTimeText(*dt) : kDash;
}

// The database lines both reports share; `path` follows "Path:     ".
void appendDatabase(QStringList& lines, const CofraStats& stats, const QString& path)
{
    lines << QStringLiteral("--- Database ---")
          << QStringLiteral("Records:  ") + DiagnosticsReport::countText(stats.totalCount)
          << QStringLiteral("Pinned:   ") + QString::number(stats.pinnedCount)
          << QStringLiteral("Apps:     ") + QString::number(stats.distinctAppsCount)
          << QStringLiteral("Size:     ") + stats.formattedSize()
          << QStringLiteral("First:    ") + optionalDate(stats.firstTimestamp)
          << QStringLiteral("Last:     ") + optionalDate(stats.lastTimestamp)
          << QStringLiteral("Path:     ") + path;
}

void appendPermissions(QStringList& lines, const ReportProbes& probes)
{
    lines << QStringLiteral("--- Permissions ---")
          << QStringLiteral("Accessibility:    ") + probes.accessibility
          << QStringLiteral("Full Disk Access: ") + probes.fullDiskAccess
          << QStringLiteral("Launch at Login:  ") + probes.launchAtLogin;
}

} // namespace

ReportProbes DiagnosticsReport::probe()
{
    ReportProbes p;
    p.version = QStringLiteral(BRINDLE_VERSION);
    p.build = QStringLiteral("?"); // the program carries no build number apart from its version
    p.system = QSysInfo::prettyProductName();
    // Each permission is reduced to "granted" or "not granted".
    p.accessibility = grantedText(Accessibility::shared().isProcessTrusted());
    p.fullDiskAccess = grantedText(paths::systemDatabaseReadable());
    p.launchAtLogin = launchAtLoginText(LaunchAgentManager::shared().service().status());
    p.sqliteVersion = QString::fromUtf8(sqlite3_libversion());
    return p;
}

QString DiagnosticsReport::launchAtLoginText(LoginItemService::Status status)
{
    // Every status value shown has a case; the text after the switch covers any value outside
    // them.
    switch (status) {
    case LoginItemService::Status::notRegistered:
        return QStringLiteral("not registered");
    case LoginItemService::Status::enabled:
        return QStringLiteral("enabled");
    case LoginItemService::Status::requiresApproval:
        return QStringLiteral("requires approval");
    case LoginItemService::Status::notFound:
        return QStringLiteral("not found");
    }
    return QStringLiteral("unknown");
}

QString DiagnosticsReport::buildCopyReport(const ReportProbes& probes, const CofraStats& stats,
    const QList<DiagnosticEntry>& entries, const QString& dbPath, const QDateTime& now)
{
    QStringList lines;
    lines << QStringLiteral("=== Brindlecast Diagnostics Report ===")
          << QStringLiteral("Generated: ") + dateTimeText(now)
          << QString()
          << QStringLiteral("--- App ---")
          << QStringLiteral("Version: ") + probes.version + QStringLiteral(" (") + probes.build + u')'
          << QString()
          << QStringLiteral("--- System ---")
          << QStringLiteral("OS: ") + probes.system
          << QString();
    appendPermissions(lines, probes);
    lines << QString();
    appendDatabase(lines, stats, QFileInfo(dbPath).absoluteFilePath());
    lines << QString() << QStringLiteral("--- Recent Log (last 20 entries) ---");
    // mid(0, n) takes the first n entries, or all of them when there are fewer.
    for (const DiagnosticEntry& e : entries.mid(0, copyLogLines))
        lines << logLine(e, e.message);
    lines << QString() << QStringLiteral("=== End of Report ===");
    return lines.join(u'\n');
}

QString DiagnosticsReport::buildExportReport(const DiagnosticsSnapshot& snapshot, bool includeContent, const QDateTime& now,
    const QUuid& reportId)
{
    const ReportProbes& probes = snapshot.probes;
    QStringList lines;
    // The ID is written without braces, in upper case.
    lines << QStringLiteral("=== Brindlecast Diagnostics Report ===")
          << QStringLiteral("Report ID:  ") + reportId.toString(QUuid::WithoutBraces).toUpper()
          << QStringLiteral("Generated:  ") + dateTimeText(now)
          << QStringLiteral("Mode:       ")
                + (includeContent ? QStringLiteral("full (notification content included)")
                                  : QStringLiteral("safe (notification content masked)"))
          << QString()
          << QStringLiteral("--- App ---")
          << QStringLiteral("Version:    ") + probes.version + QStringLiteral(" (build ") + probes.build + u')'
          << QString()
          << QStringLiteral("--- System ---")
          << QStringLiteral("OS:         ") + probes.system
          << QStringLiteral("SQLite:     ") + probes.sqliteVersion
          << QString();
    appendPermissions(lines, probes);
    lines << QString();
    // The user's name stays out of a file that may be sent to someone.
    appendDatabase(lines, snapshot.stats, homeRelativePath(paths::archiveDatabase()));
    lines << QString() << QStringLiteral("--- Recent Log (last 50 entries) ---");
    for (const DiagnosticEntry& e : snapshot.entries.mid(0, exportLogLines))
        lines << logLine(e, includeContent ? e.message : maskMessage(e.message));
    lines << QString() << QStringLiteral("=== End of Report ===");
    return lines.join(u'\n');
}

QString DiagnosticsReport::maskMessage(const QString& message)
{
    static const QString captured = QStringLiteral("Captured [");
    // Any message with this prefix comes out masked: "Captured [" with nothing after it, or
    // "Captured [Mail" with no closing bracket, becomes the generic masked line.
    if (message.startsWith(captured)) {
        const QString rest = message.mid(captured.size());
        const qsizetype close = rest.indexOf(u']');
        if (rest.isEmpty() || close < 0)
            return QStringLiteral("Captured notification (content masked)");
        // Only the text between the brackets survives; everything after the closing bracket is
        // dropped.
        return QStringLiteral("Captured notification from [") + rest.left(close) + u']';
    }
    if (message.startsWith(u'[')) {
        const qsizetype close = message.indexOf(u']');
        // "[Chat" with no closing bracket is returned unchanged.
        if (close < 0)
            return message;
        // For "[Chat] Hi", close is 5 and mid(1, 4) gives "Chat".
        return QStringLiteral("Notification from [") + message.mid(1, close - 1) + u']';
    }
    return message;
}

QString DiagnosticsReport::logLine(const DiagnosticEntry& entry, const QString& message)
{
    // leftJustified(8) pads the category to eight characters so the messages line up; a longer raw
    // value is not cut.
    return u'[' + logTime(entry.timestamp) + QStringLiteral("] [")
        + DiagnosticEntry::rawValue(entry.category).leftJustified(8) + QStringLiteral("] ") + message;
}

QString DiagnosticsReport::defaultReportFileName(const QDateTime& now)
{
    return QStringLiteral("Brindlecast_Diagnostics_") + fileStamp(now) + QStringLiteral(".txt");
}

QString DiagnosticsReport::logTime(const QDateTime& dt)
{
    // Converted to local time first; the fixed pattern gives a 24-hour clock whatever the locale's
    // own time format.
    return QLocale().toString(dt.toLocalTime(), QStringLiteral("HH:mm:ss.zzz"));
}

QString DiagnosticsReport::fileStamp(const QDateTime& dt)
{
    return QLocale().toString(dt.toLocalTime(), QStringLiteral("yyyy-MM-dd_HHmm"));
}

QString DiagnosticsReport::dateTimeText(const QDateTime& dt)
{
    const QLocale locale;
    // The locale's medium date pattern, a space, then the locale's short time format.
    return locale.toString(dt.toLocalTime(),
        DateFormats::mediumDatePattern(locale) + u' ' + locale.timeFormat(QLocale::ShortFormat));
}

// In an English locale, 12345 becomes "12,345".
QString DiagnosticsReport::countText(qint64 n) { return QLocale().toString(n); }

QString DiagnosticsReport::homeRelativePath(const QString& path)
{
    // Both paths are cleaned so trailing slashes or ".." do not defeat the prefix test.
    const QString home = QDir::cleanPath(paths::home());
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Requiring the "/" keeps a sibling folder whose name merely begins with the home folder's
    // name from matching; "/h/a/Lib/x.db" with home "/h/a" becomes "~/Lib/x.db".
    if (clean.startsWith(home + u'/'))
        return QStringLiteral("~") + clean.mid(home.size());
    // A path outside home is returned absolute and cleaned.
    return clean;
}

} // namespace bc
