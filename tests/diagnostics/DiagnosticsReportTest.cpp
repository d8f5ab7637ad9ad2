// The clipboard and exported reports as texts: their fixed lines, the log lines, the masking of
// safe mode and the probes they name.

#include "DiagnosticsFixture.h"

#include "diagnostics/DiagnosticsReport.h"
#include "platform/LaunchAgentManager.h"
#include "platform/Paths.h"
#include "support/fakes/FakeAccessibility.h"
#include "support/fakes/FakeLoginItemService.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSysInfo>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace bc;
using namespace bctest;

namespace {

QList<DiagnosticEntry> numberedEntries(int n)
{
    // Newest first, as the store keeps them: "Entry <n-1>" ... "Entry 0".
    QList<DiagnosticEntry> out;
    // Counting down puts the highest number at index 0, which matches the store's newest-first
    // order.
    for (int i = n - 1; i >= 0; --i)
        out << logEntry(QStringLiteral("Entry %1").arg(i), Category::ax);
    return out;
}

ReportProbes sampleProbes()
{
    // These values show up in the reports as version, build, OS, accessibility, full disk access,
    // launch at login and SQLite version.
    return { "1.0.0", "?", "Debian GNU/Linux 12 (bookworm)", "granted", "not granted", "requires approval", "3.40.1" };
}

// The time zone is pinned to UTC and the default locale to US English, so dates, times and digit
// grouping come out the same on any machine. TearDown puts the C locale back.
class ReportTest : public testing::Test {
protected:
    ScopedTimeZone zone { "UTC" };
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST(DiagnosticsReportMask, SafeModeRule)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Only messages starting with "Captured [" or "[" are masked, and the match is case-sensitive
    // with no leading space allowed. The first "]" ends the app name. A "Captured" message with no
    // closing bracket loses everything, while a bare "[" with no closing bracket is left as is.
    // Messages that are already masked stay unchanged.
    const Case cases[] = {
        { "Captured [Mail] New message", "Captured notification from [Mail]" },
        { "[Chat] Hi there", "Notification from [Chat]" },
        { "Captured [Mail", "Captured notification (content masked)" },
        { "Captured [", "Captured notification (content masked)" },
        { "[Chat no bracket", "[Chat no bracket" },
        { "Captured []", "Captured notification from []" },
        { "Captured [A] x ] y", "Captured notification from [A]" },
        { "[] body", "Notification from []" },
        { "Captured notification from [Mail]", "Captured notification from [Mail]" },
        { "Notification from [Mail]", "Notification from [Mail]" },
        { "captured [Mail] lower case", "captured [Mail] lower case" },
        { " [Chat] leading space", " [Chat] leading space" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiagnosticsReport::maskMessage(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(ReportTest, LogLineHasFixedColumns)
{
    const QDateTime at(QDate(2025, 3, 7), QTime(14, 3, 7, 250), Qt::UTC);
    struct Case {
        Category category;
        const char* column;
    };
    const Case cases[] = { { Category::legacy, "[Legacy  ]" }, { Category::ax, "[AX      ]" },
        { Category::usernoted, "[DB      ]" }, { Category::cofra, "[Cofra   ]" }, { Category::system, "[System  ]" } };
    for (const Case& c : cases) {
        const DiagnosticEntry e = logEntry("hello", c.category, Level::info, at);
        // The time sits in brackets, then the category is padded to eight characters inside
        // brackets. usernoted shows as "DB". The text printed is the second argument rather than
        // the entry's own message, so callers can pass masked text.
        EXPECT_EQ(DiagnosticsReport::logLine(e, e.message), "[14:03:07.250] " + QString::fromLatin1(c.column) + " hello");
    }
    // 24-hour time whatever the locale's habit.
    EXPECT_EQ(DiagnosticsReport::logTime(QDateTime(QDate(2025, 3, 7), QTime(2, 5, 0, 7), Qt::UTC)), "02:05:00.007");
    EXPECT_EQ(DiagnosticsReport::logTime(QDateTime(QDate(2025, 3, 7), QTime(14, 5, 0), Qt::UTC)), "14:05:00.000");
}

TEST_F(ReportTest, FileNamesFollowTheLocalTime)
{
    const QDateTime at(QDate(2025, 3, 7), QTime(9, 15, 42), Qt::UTC);
    EXPECT_EQ(DiagnosticsReport::defaultReportFileName(at), "Brindlecast_Diagnostics_2025-03-07_0915.txt");
    ScopedTimeZone tokyo("Asia/Tokyo");
    // At 09:15 UTC, Tokyo at UTC+9 reads 18:15 on the same date, so the name follows local time
    // and not the timestamp's zone.
    EXPECT_EQ(DiagnosticsReport::defaultReportFileName(at), "Brindlecast_Diagnostics_2025-03-07_1815.txt");
}

TEST_F(ReportTest, CopyReportListsTheTwentyNewestUnmasked)
{
    CofraStats stats;
    stats.totalCount = 12345;
    stats.pinnedCount = 1234;
    stats.distinctAppsCount = 17;
    stats.fileSizeBytes = 24576;
    stats.firstTimestamp = QDateTime(QDate(2025, 1, 2), QTime(8, 30), Qt::UTC);
    stats.lastTimestamp = QDateTime(QDate(2025, 3, 7), QTime(9, 15), Qt::UTC);
    // The list holds 121 entries, but only the newest 20 are used: the captured message, then
    // "Entry 119" down to "Entry 101".
    QList<DiagnosticEntry> entries = numberedEntries(120);
    entries.prepend(logEntry("Captured [Mail] Secret body", Category::usernoted));
    const QString report = DiagnosticsReport::buildCopyReport(sampleProbes(), stats, entries, "/data/cofra.db",
        QDateTime(QDate(2025, 3, 7), QTime(9, 16), Qt::UTC));
    const QStringList lines = report.split('\n');
    // The expected count is 24 header lines, 20 log lines, a blank line and the end marker. The
    // report has no trailing newline, so split yields exactly 46 lines.
    ASSERT_EQ(lines.size(), 24 + 20 + 2);
    // Records are digit-grouped but Pinned is not. The 24576 bytes shown as Size are 24576 / 1024
    // = 24.0 KB.
    const QStringList head {
        "=== Brindlecast Diagnostics Report ===",
        "Generated: Mar 7, 2025 9:16\u202fAM",
        "",
        "--- App ---",
        "Version: 1.0.0 (?)",
        "",
        "--- System ---",
        "OS: Debian GNU/Linux 12 (bookworm)",
        "",
        "--- Permissions ---",
        "Accessibility:    granted",
        "Full Disk Access: not granted",
        "Launch at Login:  requires approval",
        "",
        "--- Database ---",
        "Records:  12,345",
        "Pinned:   1234",
        "Apps:     17",
        "Size:     24.0 KB",
        "First:    Jan 2, 2025 8:30\u202fAM",
        "Last:     Mar 7, 2025 9:15\u202fAM",
        "Path:     /data/cofra.db",
        "",
        "--- Recent Log (last 20 entries) ---",
    };
    for (int i = 0; i < head.size(); ++i) {
        QString expected = head[i];
        QString actual = lines[i];
        // The locale data decides between a plain and a narrow space before AM.
        actual.replace(QChar(0x202F), u' ');
        expected.replace(QChar(0x202F), u' ');
        EXPECT_EQ(actual, expected) << "line " << i + 1;
    }
    // The copy report leaves notification content unmasked.
    EXPECT_TRUE(lines[24].endsWith("] [DB      ] Captured [Mail] Secret body")) << lines[24].toStdString();
    EXPECT_TRUE(lines[25].endsWith("] Entry 119"));
    EXPECT_TRUE(lines[43].endsWith("] Entry 101"));
    EXPECT_EQ(lines[44], "");
    EXPECT_EQ(lines[45], "=== End of Report ===");
    EXPECT_FALSE(report.endsWith('\n'));
}

TEST_F(ReportTest, ExportReportInSafeAndFullMode)
{
    DiagnosticsSnapshot snapshot;
    snapshot.probes = sampleProbes();
    snapshot.entries = numberedEntries(50);
    snapshot.entries.prepend(logEntry("[Chat] Hi there", Category::legacy));
    snapshot.entries.prepend(logEntry("Captured [Mail] New message", Category::usernoted));
    const QUuid id = QUuid::createUuid();
    const QDateTime now(QDate(2025, 3, 7), QTime(9, 16), Qt::UTC);

    const QString safe = DiagnosticsReport::buildExportReport(snapshot, false, now, id);
    QStringList lines = safe.split('\n');
    // The expected count is 27 header lines, 50 of the 52 entries, a blank line and the end
    // marker. The log runs from the captured message down to "Entry 2", at index 27 + 49 = 76.
    ASSERT_EQ(lines.size(), 27 + 50 + 2);
    EXPECT_EQ(lines[0], "=== Brindlecast Diagnostics Report ===");
    EXPECT_EQ(lines[1], "Report ID:  " + id.toString(QUuid::WithoutBraces).toUpper());
    // The line is the 12-character label plus a 36-character uppercase UUID without braces.
    EXPECT_EQ(lines[1].size(), 12 + 36);
    EXPECT_TRUE(lines[2].startsWith("Generated:  Mar 7, 2025"));
    EXPECT_EQ(lines[3], "Mode:       safe (notification content masked)");
    EXPECT_EQ(lines[6], "Version:    1.0.0 (build ?)");
    EXPECT_EQ(lines[9], "OS:         Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(lines[10], "SQLite:     3.40.1");
    EXPECT_EQ(lines[15], "Launch at Login:  requires approval");
    // An empty archive: no dates.
    EXPECT_EQ(lines[18], "Records:  0");
    EXPECT_EQ(lines[22], "First:    \u2014");
    EXPECT_EQ(lines[23], "Last:     \u2014");
    EXPECT_EQ(lines[24], "Path:     " + DiagnosticsReport::homeRelativePath(paths::archiveDatabase()));
    // The user's home folder is not named.
    EXPECT_EQ(DiagnosticsReport::homeRelativePath(QDir::homePath() + "/.local/share/Brindlecast/cofra.db"),
        "~/.local/share/Brindlecast/cofra.db");
    EXPECT_EQ(DiagnosticsReport::homeRelativePath("/srv/data/cofra.db"), "/srv/data/cofra.db");
    // The home prefix is replaced only when a path separator follows it, so a sibling folder such
    // as "<home>x" keeps its full path.
    EXPECT_EQ(DiagnosticsReport::homeRelativePath(QDir::homePath() + "x/cofra.db"), QDir::homePath() + "x/cofra.db");
    EXPECT_EQ(lines[26], "--- Recent Log (last 50 entries) ---");
    EXPECT_TRUE(lines[27].endsWith("] [DB      ] Captured notification from [Mail]")) << lines[27].toStdString();
    EXPECT_TRUE(lines[28].endsWith("] [Legacy  ] Notification from [Chat]"));
    EXPECT_TRUE(lines[76].endsWith("] Entry 2"));
    EXPECT_EQ(lines[78], "=== End of Report ===");

    const QString full = DiagnosticsReport::buildExportReport(snapshot, true, now, id);
    lines = full.split('\n');
    EXPECT_EQ(lines[3], "Mode:       full (notification content included)");
    EXPECT_TRUE(lines[27].endsWith("Captured [Mail] New message"));
    EXPECT_TRUE(lines[28].endsWith("[Chat] Hi there"));
    // A new identifier for every report.
    EXPECT_NE(DiagnosticsReport::buildExportReport(snapshot, true).split('\n')[1],
        DiagnosticsReport::buildExportReport(snapshot, true).split('\n')[1]);
}

TEST_F(ReportTest, ExportReportWithEmptyLogEndsAfterTheHeader)
{
    const QStringList lines = DiagnosticsReport::buildExportReport(DiagnosticsSnapshot {}, false).split('\n');
    ASSERT_EQ(lines.size(), 29);
    // Even with an empty log, the heading still names the 50-entry limit.
    EXPECT_EQ(lines[26], "--- Recent Log (last 50 entries) ---");
    EXPECT_EQ(lines[27], "");
    EXPECT_EQ(lines[28], "=== End of Report ===");
}

TEST(DiagnosticsReportProbes, NameThePlatformLayers)
{
    // Fakes are installed as the shared accessibility and login item services, so probe reads
    // their states rather than the real platform's.
    auto ax = std::make_unique<FakeAccessibility>();
    ax->setTrusted(false);
    Accessibility::setShared(std::move(ax));
    auto login = std::make_unique<FakeLoginItemService>();
    FakeLoginItemService& service = *login;
    LaunchAgentManager::setShared(std::make_unique<LaunchAgentManager>(std::move(login), [](const QString&) {}));

    ReportProbes p = DiagnosticsReport::probe();
    EXPECT_EQ(p.version, QStringLiteral(BRINDLE_VERSION));
    EXPECT_EQ(p.build, "?");
    EXPECT_EQ(p.system, QSysInfo::prettyProductName());
    EXPECT_EQ(p.accessibility, "not granted");
    EXPECT_EQ(p.fullDiskAccess, "not granted");
    // The fake login service's starting status reads as "not registered".
    EXPECT_EQ(p.launchAtLogin, "not registered");
    EXPECT_EQ(p.sqliteVersion, QString::fromUtf8(sqlite3_libversion()));

    // The system database readable under the home folder counts as Full Disk Access.
    QDir().mkpath(QFileInfo(paths::usernotedDatabase()).absolutePath());
    QFile db(paths::usernotedDatabase());
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.close();
    // A fresh fake with default settings replaces the untrusted one, and probe then reports
    // accessibility as granted.
    Accessibility::setShared(std::make_unique<FakeAccessibility>());
    service.setStatus(LoginItemService::Status::enabled);
    p = DiagnosticsReport::probe();
    EXPECT_EQ(p.accessibility, "granted");
    EXPECT_EQ(p.fullDiskAccess, "granted");
    EXPECT_EQ(p.launchAtLogin, "enabled");

    EXPECT_EQ(DiagnosticsReport::launchAtLoginText(LoginItemService::Status::requiresApproval), "requires approval");
    EXPECT_EQ(DiagnosticsReport::launchAtLoginText(LoginItemService::Status::notFound), "not found");
}
