// The CSV file and the plain-text report, byte for byte, and how both are written to disk.

#include "ExportTestUtil.h"

#include "export/CsvWriter.h"
#include "export/ExportDates.h"
#include "export/ExportManager.h"
#include "export/ExportPrivacy.h"
#include "export/TextReportWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace bc;
using bcexport::at;
using bcexport::fixture;
using bcexport::notification;

namespace {

class ExportFiles : public ::testing::Test {
protected:
    bctest::ScopedTimeZone tz { bcexport::kZone };
    bcexport::ScopedDefaultLocale locale { QLocale(QLocale::English, QLocale::UnitedStates) };
    ExportPrivacy privacy { false, { QString::fromLatin1(bcexport::kPrivateBundle) } };
    QTemporaryDir dir;

    QByteArray csv(const QList<CapturedNotification>& list, bool includePrivate = false)
    {
        ExportDates dates;
        return CsvWriter::build(list, includePrivate, privacy, dates);
    }
    QByteArray text(const QList<CapturedNotification>& list, bool includePrivate = false)
    {
        ExportDates dates;
        return TextReportWriter::build(list, includePrivate, privacy, dates, at(2026, 3, 6, 14, 7, 9));
    }
    // The lines of the report between the day rule and the closing rule.
    QStringList entryLines(const CapturedNotification& n)
    {
        const QStringList lines = QString::fromUtf8(text({ n })).split(u'\n');
        return lines.mid(7, lines.size() - 9);
    }
};

} // namespace

TEST_F(ExportFiles, CsvMatchesTheExpectedBytes)
{
    EXPECT_EQ(csv({}), fixture("empty.csv"));
    EXPECT_EQ(csv({}).size(), 37);
    EXPECT_EQ(csv(bcexport::mixedNotifications()), fixture("mixed.csv"));
    EXPECT_EQ(csv(bcexport::mixedNotifications(), true), fixture("mixed-clear.csv"));
    // Global privacy mode masks every row; the app, bundle id and time stay in clear.
    privacy.globalPrivacyMode = true;
    const QByteArray all = csv({ bcexport::mixedNotifications().first() });
    EXPECT_EQ(all, QByteArray("\xEF\xBB\xBF" "Date;Time;App;Bundle ID;Title;Body\n"
                              "2026-03-06;00:00:15;Messages;com.apple.MobileSMS;[hidden];[hidden]"));
    // A masked row with an empty title and body still shows [hidden] in both.
    EXPECT_TRUE(csv({ notification().app("A", "x").at(at(2026, 3, 6, 10, 0, 0)) }).endsWith("A;x;[hidden];[hidden]"));
}

// A record is its fields as they are, each quoted, with its quotes doubled, where it holds a
// separator, a quote or a line break: whatever the fields, in every place of the record. Fields
// of quotes only (the most a field can grow to), fields longer than a piece, empty fields and
// text beyond the basic plane.
TEST_F(ExportFiles, CsvRecordsHoldEveryKindOfField)
{
    const QString fields[] = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("a;b"),
        QStringLiteral("\""),
        QString(5, u'"'),
        QString(ExportChunks::kChars + 7, u'"'),
        QString(2 * ExportChunks::kChars + 3, u'x'),
        QStringLiteral("\r\n;\""),
        QStringLiteral("\U0001F600 a smile; \u0416 and \"quotes\""),
        QStringLiteral("ends in a quote\""),
    };
    // Written here the plain way, field by field.
    const auto written = [](const QString& field) {
        static const QRegularExpression special(QStringLiteral("[;\"\r\n]"));
        return field.contains(special) ? u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"' : field;
    };
    const qsizetype count = qsizetype(std::size(fields));
    QList<CapturedNotification> list;
    QString expected = QStringLiteral("\uFEFFDate;Time;App;Bundle ID;Title;Body");
    for (qsizetype i = 0; i < count; ++i) {
        const QString& app = fields[i];
        const QString& bundle = fields[(i + 1) % count];
        const QString& title = fields[(i + 2) % count];
        const QString& body = fields[(i + 3) % count];
        list << notification().app(app, bundle).title(title).body(body).at(at(2026, 3, 6, 10, 0, i));
        expected += QStringLiteral("\n2026-03-06;10:00:%1;").arg(i, 2, 10, QLatin1Char('0')) + written(app) + u';'
            + written(bundle) + u';' + written(title) + u';' + written(body);
    }
    EXPECT_EQ(csv(list), expected.toUtf8());
}

TEST_F(ExportFiles, TextReportMatchesTheExpectedBytes)
{
    EXPECT_EQ(text({}), fixture("empty.txt"));
    EXPECT_EQ(QString::fromUtf8(text({})).split(u'\n').size(), 7);
    EXPECT_EQ(text(bcexport::mixedNotifications()), fixture("mixed.txt"));
    EXPECT_FALSE(text({}).startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(text(bcexport::mixedNotifications()).endsWith('\n'));
}

TEST_F(ExportFiles, TextReportEntries)
{
    const QDateTime t = at(2026, 3, 6, 9, 15, 0);
    const struct {
        const char* title;
        const char* body;
        QStringList lines;
    } cases[] = {
        { "Same", "Same", { "09:15:00  [App]", "  Same", "" } },
        { "", "Only body", { "09:15:00  [App]", "  Only body", "" } },
        { "", "", { "09:15:00  [App]", "" } },
        { "T", "one\ntwo", { "09:15:00  [App]", "  T", "  one", "  two", "" } },
        { "T", "ends\n", { "09:15:00  [App]", "  T", "  ends", "  ", "" } },
        { "T", "\n\nx", { "09:15:00  [App]", "  T", "  ", "  ", "  x", "" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(entryLines(notification().app("App", "a").title(c.title).body(c.body).at(t)), c.lines) << c.title << "|" << c.body;

    // One notification: singular in the total and in the day header; two: plural.
    const QStringList one = QString::fromUtf8(text({ notification().app("App", "a").title("x").at(t) })).split(u'\n');
    EXPECT_EQ(one[2], "Total     : 1 notification");
    EXPECT_EQ(one[5], QStringLiteral("\u25B8 2026-03-06  (1 notification)"));
    const QStringList two = QString::fromUtf8(text({ notification().app("App", "a").title("x").at(t), notification().app("App", "a").title("y").at(t) })).split(u'\n');
    EXPECT_EQ(two[2], "Total     : 2 notifications");
    EXPECT_EQ(two[5], QStringLiteral("\u25B8 2026-03-06  (2 notifications)"));
}

TEST_F(ExportFiles, DaysFollowTheExportingZoneAndComeNewestFirst)
{
    // Three days handed over oldest first; within a day the given order stays.
    const QList<CapturedNotification> list {
        notification().app("A", "a").title("d1 first").at(at(2026, 3, 1, 8, 0, 0)),
        notification().app("A", "a").title("d1 second").at(at(2026, 3, 1, 7, 0, 0)),
        notification().app("A", "a").title("d2").at(at(2026, 3, 2, 8, 0, 0)),
        notification().app("A", "a").title("d3").at(at(2026, 3, 3, 0, 0, 1)),
    };
    QStringList titles;
    for (const QString& line : QString::fromUtf8(text(list)).split(u'\n'))
        if (line.startsWith(QStringLiteral("  d")) || line.startsWith(QStringLiteral("\u25B8")))
            titles << line;
    EXPECT_EQ(titles, (QStringList { QStringLiteral("\u25B8 2026-03-03  (1 notification)"), "  d3",
                          QStringLiteral("\u25B8 2026-03-02  (1 notification)"), "  d2",
                          QStringLiteral("\u25B8 2026-03-01  (2 notifications)"), "  d1 first", "  d1 second" }));

    // 00:30 in Berlin is still the previous evening in New York.
    const CapturedNotification late = notification().app("A", "a").title("t").at(at(2026, 3, 6, 0, 30, 0));
    EXPECT_TRUE(csv({ late }).endsWith("2026-03-06;00:30:00;A;a;t;"));
    bctest::ScopedTimeZone ny("America/New_York");
    EXPECT_TRUE(csv({ late }).endsWith("2026-03-05;18:30:00;A;a;t;"));
    EXPECT_TRUE(text({ late }).contains("\xE2\x96\xB8 2026-03-05  (1 notification)"));
}

TEST_F(ExportFiles, WritersWriteWholePrivateFilesAndReplaceOldOnes)
{
    ExportManager& manager = ExportManager::shared();
    const QList<CapturedNotification> list = bcexport::mixedNotifications();
    const QString csvPath = dir.filePath("out.csv");
    ASSERT_TRUE(bctest::writeFile(csvPath, QByteArray(4096, 'x')));
    ::chmod(QFile::encodeName(csvPath).constData(), 0644);

    ExportResult r = manager.exportCSV(list, false, csvPath, privacy);
    ASSERT_TRUE(r.isSuccess()) << r.message().toStdString();
    EXPECT_EQ(r.path(), csvPath);
    EXPECT_EQ(bctest::fileBytes(csvPath), fixture("mixed.csv"));
    EXPECT_EQ(bctest::fileMode(csvPath), 0600u);

    const QString txtPath = dir.filePath("report"); // no extension is added
    r = manager.exportText(list, false, txtPath, privacy);
    ASSERT_TRUE(r.isSuccess());
    QStringList got = QString::fromUtf8(bctest::fileBytes(txtPath)).split(u'\n');
    QStringList want = QString::fromUtf8(fixture("mixed.txt")).split(u'\n');
    EXPECT_TRUE(got[1].startsWith("Generated : "));
    got.removeAt(1);
    want.removeAt(1);
    EXPECT_EQ(got, want);
    EXPECT_EQ(bctest::fileMode(txtPath), 0600u);

    const QString pdfPath = dir.filePath("report.pdf");
    r = manager.exportPDF(list, false, pdfPath, privacy);
    ASSERT_TRUE(r.isSuccess());
    EXPECT_TRUE(bctest::fileBytes(pdfPath).startsWith("%PDF-"));
    EXPECT_EQ(bctest::fileMode(pdfPath), 0600u);

    // Nothing but the three files is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
}

TEST_F(ExportFiles, AFailedWriteReportsTheWriterMessageAndLeavesTheDestination)
{
    ExportManager& manager = ExportManager::shared();
    const QList<CapturedNotification> list = bcexport::mixedNotifications();

    // A folder that does not exist.
    const QString missing = dir.filePath("no/such/folder/out");
    ExportResult r = manager.exportText(list, false, missing + ".txt", privacy);
    ASSERT_FALSE(r.isSuccess());
    EXPECT_EQ(r.message(), "Could not write TXT: " + bcexport::systemError(ENOENT));
    r = manager.exportCSV(list, false, missing + ".csv", privacy);
    EXPECT_EQ(r.message(), "Could not write CSV: " + bcexport::systemError(ENOENT));
    r = manager.exportPDF(list, false, missing + ".pdf", privacy);
    EXPECT_EQ(r.message(), "Unable to generate PDF.");

    // A destination that is a folder with a file in it: it stays as it was, nothing is left beside it.
    const QString folder = dir.filePath("taken");
    ASSERT_TRUE(QDir().mkpath(folder + "/inside"));
    for (ExportFormat f : ExportFormats::all()) {
        r = manager.exportAs(f, list, false, folder, privacy);
        ASSERT_FALSE(r.isSuccess());
        EXPECT_TRUE(r.message().startsWith(f == ExportFormat::txt ? "Could not write TXT: "
                        : f == ExportFormat::csv                ? "Could not write CSV: "
                                                                : "Unable to generate PDF."))
            << r.message().toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_TRUE(QFileInfo(folder + "/inside").isDir());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList { "taken" });
}

// A write that fails part-way (the file size limit stands in for a full disk, which root cannot
// be kept from otherwise) keeps the file that was at the destination.
TEST_F(ExportFiles, AWriteThatFailsPartWayKeepsTheExistingFile)
{
    QList<CapturedNotification> big;
    for (int i = 0; i < 2000; ++i)
        big << notification().app("App", "a").title("Title " + QString::number(i)).body(QString(200, u'b')).at(at(2026, 3, 5, 10, 0, i % 60));
    for (ExportFormat f : { ExportFormat::csv, ExportFormat::txt }) {
        const QString path = dir.filePath(f == ExportFormat::csv ? "keep.csv" : "keep.txt");
        ASSERT_TRUE(bctest::writeFile(path, "the earlier export"));

        struct rlimit saved {};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 64 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const ExportResult r = ExportManager::shared().exportAs(f, big, false, path, privacy);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        ASSERT_FALSE(r.isSuccess());
        EXPECT_EQ(r.message(), QString(f == ExportFormat::csv ? "Could not write CSV: " : "Could not write TXT: ")
                                   + bcexport::systemError(EFBIG));
        EXPECT_EQ(bctest::fileBytes(path), "the earlier export");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

// Long exports go out in pieces of bounded size, each ending after a whole record, and together
// they are the very bytes of the whole file; a refused piece stops the writer.
TEST_F(ExportFiles, WritersHandTheirBytesOverInPieces)
{
    QList<CapturedNotification> list;
    for (int i = 0; i < 12000; ++i)
        list << notification()
            .app(i % 3 ? "Mail" : QStringLiteral("\u30E1\u30FC\u30EB \U0001F4E7"), "com.apple.mail")
            .title("Title " + QString::number(i))
            .body(i % 5 ? QString(40 + i % 90, u'b') : QStringLiteral("two\nlines; \"q\""))
            .at(at(2026, 3, 5 - i % 3, 10, 0, i % 60));
    const QDateTime when = at(2026, 3, 6, 14, 7, 9);
    const struct {
        const char* name;
        std::function<bool(const ExportSink&, ExportDates&)> write;
        QByteArray whole;
    } writers[] = {
        { "csv", [&](const ExportSink& sink, ExportDates& d) { return CsvWriter::write(sink, list, false, privacy, d); },
            csv(list) },
        { "txt",
            [&](const ExportSink& sink, ExportDates& d) {
                return TextReportWriter::write(sink, list, false, privacy, d, when);
            },
            text(list) },
    };
    for (const auto& w : writers) {
        QList<QByteArray> pieces;
        ExportDates dates;
        ASSERT_TRUE(w.write(
            [&](QByteArrayView bytes) {
                pieces << bytes.toByteArray();
                return true;
            },
            dates))
            << w.name;
        EXPECT_GT(pieces.size(), 3) << w.name;
        for (const QByteArray& p : pieces) {
            // At most a piece's worth of characters and the record that crossed the mark.
            EXPECT_LE(p.size(), 3 * (ExportChunks::kChars + 1024)) << w.name;
            EXPECT_FALSE(QString::fromUtf8(p).contains(QChar::ReplacementCharacter)) << w.name; // no character is split
        }
        EXPECT_EQ(pieces.join(), w.whole) << w.name;

        int calls = 0;
        ExportDates again;
        EXPECT_FALSE(w.write(
            [&](QByteArrayView) {
                ++calls;
                return false;
            },
            again))
            << w.name;
        EXPECT_EQ(calls, 1) << w.name;
    }
}
