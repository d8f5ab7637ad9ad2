// Notification texts come from any app or website. Whatever they hold, every format gives a valid
// file: CSV and text keep the exact bytes, the PDF opens and shows only what fits.

#include "ExportTestUtil.h"

#include "export/CsvWriter.h"
#include "export/ExportDates.h"
#include "export/ExportManager.h"
#include "export/ExportPrivacy.h"
#include "export/TextReportWriter.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ctime>
#include <limits>

namespace {

// Processor time of the whole test process, in milliseconds: what the export costs, whatever else
// the machine runs beside it (a sanitized suite runs many programs at once).
qint64 processCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Under the address sanitizer every large allocation costs the kernel far more, and more still
// beside a parallel suite, so processor time says nothing about the layout there; the plain build
// checks it.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kExportCpuLimitMs = std::numeric_limits<qint64>::max();
#else
constexpr qint64 kExportCpuLimitMs = 10000;
#endif

} // namespace

using namespace bc;
using bcexport::at;
using bcexport::notification;

namespace {

struct Hostile {
    const char* name;
    QString text; // holds no ';', '"' or line break, so CSV writes it unquoted
};

QList<Hostile> hostileTexts()
{
    QString nul = QStringLiteral("before");
    nul += QChar(0);
    nul += QStringLiteral("after");
    QString controls;
    for (char16_t c = 1; c < 0x20; ++c)
        if (c != u'\n' && c != u'\r')
            controls += QChar(c);
    controls += QChar(0x7F);
    controls += QChar(0x85);
    controls += QChar(0x9B);
    return {
        { "controls", controls + QStringLiteral("\x1b[31mred") },
        { "nul", nul },
        { "rtl override", QStringLiteral("\u202Egnp.exe\u202C invoice \u2066\u2067\u2068x\u2069\u200F\u200E") },
        { "bidi mixed", QStringLiteral("\u05E9\u05DC\u05D5\u05DD abc \u0645\u0631\u062D\u0628\u0627 123") },
        { "emoji", QStringLiteral("\U0001F600 \U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1E9\U0001F1EA \u2764\uFE0F") },
        { "scripts without a font", QStringLiteral("\u0F56\u0F7C\u0F51 \U00012000 \U00010000 \U00013000 \u1200 \u1000\u103C") },
        { "combining pile", QString(QStringLiteral("a")) + QString(500, QChar(0x0301)) },
        { "private use and noncharacters", QStringLiteral("\uE000\uF8FF\uFDD0\uFFFE\uFFFF\U000F0000") },
        { "long word", QString(100 * 1024, u'W') },
        { "long sentence", QStringLiteral("word ").repeated(20 * 1024) },
    };
}

class BadInput : public ::testing::Test {
protected:
    bctest::ScopedTimeZone tz { bcexport::kZone };
    bcexport::ScopedDefaultLocale locale { QLocale(QLocale::English, QLocale::UnitedStates) };
    ExportPrivacy privacy;
    QTemporaryDir dir;
    const QDateTime when = at(2026, 3, 5, 10, 0, 0);
};

} // namespace

TEST_F(BadInput, CsvAndTextKeepTheExactBytes)
{
    for (const Hostile& h : hostileTexts()) {
        const QByteArray raw = h.text.toUtf8();
        const QList<CapturedNotification> list { notification().app(h.text, h.text).title(h.text).body(h.text).at(when) };
        const QString csvPath = dir.filePath("bad.csv");
        ASSERT_TRUE(ExportManager::shared().exportCSV(list, false, csvPath, privacy).isSuccess()) << h.name;
        const QByteArray expectedCsv = "\xEF\xBB\xBF" "Date;Time;App;Bundle ID;Title;Body\n2026-03-05;10:00:00;" + raw + ';' + raw
            + ';' + raw + ';' + raw;
        EXPECT_EQ(bctest::fileBytes(csvPath), expectedCsv) << h.name;

        ExportDates dates;
        const QByteArray report = TextReportWriter::build(list, false, privacy, dates, when);
        EXPECT_TRUE(report.contains("\n10:00:00  [" + raw + "]\n  " + raw + "\n\n")) << h.name;
    }
    // Line breaks of every kind: CSV quotes the ones it must and keeps all; the report splits
    // the body at line feeds only.
    const QString breaks = QStringLiteral("a\r\nb\rc\u2028d\u0085e\nf");
    const QList<CapturedNotification> list { notification().app("App", "b").title("t").body(breaks).at(when) };
    ExportDates dates;
    EXPECT_TRUE(CsvWriter::build(list, false, privacy, dates).endsWith(";t;\"" + breaks.toUtf8() + "\""));
    EXPECT_TRUE(TextReportWriter::build(list, false, privacy, dates, when)
                    .contains("  t\n  a\r\n  b\rc\xE2\x80\xA8" "d\xC2\x85" "e\n  f\n\n"));
}

TEST_F(BadInput, PdfOpensWhateverTheTextsHold)
{
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    QList<CapturedNotification> list;
    QString lone = QStringLiteral("lone ");
    lone += QChar(0xD800);
    lone += QStringLiteral(" surrogate");
    list << notification().app(lone, "lone").title(lone).body(lone).at(when);
    for (const Hostile& h : hostileTexts()) {
        list << notification().app(h.text, "x").title(h.text).body(h.text).at(when);
        list << notification().app("App", "y").title(h.text).body(h.text + "\nsecond line").at(when.addSecs(60));
        list << notification().app(h.text, "z").body(h.text).at(when.addDays(-1));
    }
    const QString path = dir.filePath("bad.pdf");
    const qint64 cpuAtStart = processCpuMs();
    const ExportResult r = ExportManager::shared().exportPDF(list, false, path, privacy);
    ASSERT_TRUE(r.isSuccess()) << r.message().toStdString();
    bcexport::keepForLooking(path, "bad-input.pdf");
    EXPECT_LT(processCpuMs() - cpuAtStart, kExportCpuLimitMs); // only what can show is laid out
    const auto info = bcexport::runTool("pdfinfo", { path });
    ASSERT_TRUE(info.ran);
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_TRUE(info.out.contains(QRegularExpression("Pages:\\s+3"))) << info.out.toStdString();
    const auto text = bcexport::runTool("pdftotext", { path, "-" });
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.contains("Page 3"));
    // The override is dropped: the name reads in the order it was stored.
    EXPECT_TRUE(text.out.contains("gnp.exe")) << text.out.left(3000).toStdString();
    EXPECT_FALSE(text.out.contains("second line"));
}

TEST_F(BadInput, PdfOfManyRowsWithAHugeAppNameExaminesOnlyWhatCanShow)
{
    // Every row's badge is sized from its app name: a name of a million characters on a few
    // thousand rows must not be read whole for each of them.
    const QString name(1000 * 1000, u'n');
    QList<CapturedNotification> list;
    for (int i = 0; i < 3000; ++i)
        list << notification().app(name, "huge").title("t").body("b").at(when.addSecs(-i));
    const qint64 cpuAtStart = processCpuMs();
    const ExportResult r = ExportManager::shared().exportPDF(list, false, dir.filePath("huge.pdf"), privacy);
    ASSERT_TRUE(r.isSuccess()) << r.message().toStdString();
    EXPECT_LT(processCpuMs() - cpuAtStart, kExportCpuLimitMs);
}
