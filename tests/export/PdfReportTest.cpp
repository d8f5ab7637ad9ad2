// The PDF report as written: a document poppler opens, with the pages, size, fonts and texts the
// layout promises. With BC_SHOTS_DIR set, the reports are also kept there for looking at.

#include "ExportTestUtil.h"

#include "export/ExportDates.h"
#include "export/ExportManager.h"
#include "export/PdfPainterCanvas.h"
#include "export/PdfReportWriter.h"

#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace bc;
using bcexport::at;
using bcexport::notification;

namespace {

class PdfReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("pdfinfo").isEmpty() || QStandardPaths::findExecutable("pdftotext").isEmpty())
            GTEST_SKIP() << "poppler-utils not installed";
    }

    bctest::ScopedTimeZone tz { bcexport::kZone };
    bcexport::ScopedDefaultLocale locale { QLocale(QLocale::English, QLocale::UnitedStates) };
    ExportPrivacy privacy { false, { QString::fromLatin1(bcexport::kPrivateBundle) } };
    QTemporaryDir dir;

    // Exports, checks that pdfinfo opens the file, and returns its page count.
    int exportPdf(const QList<CapturedNotification>& list, const QString& name, bool includePrivate = false)
    {
        const QString path = dir.filePath(name + ".pdf");
        const ExportResult r = ExportManager::shared().exportPDF(list, includePrivate, path, privacy);
        EXPECT_TRUE(r.isSuccess()) << r.message().toStdString();
        bcexport::keepForLooking(path, name + ".pdf");
        const auto info = bcexport::runTool("pdfinfo", { path });
        EXPECT_TRUE(info.ran);
        EXPECT_EQ(info.exitCode, 0) << name.toStdString();
        EXPECT_TRUE(info.out.contains(QRegularExpression("Page size:\\s+595 x 842 pts \\(A4\\)"))) << info.out.toStdString();
        const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(info.out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    QString pageText(const QString& name, int page)
    {
        return bcexport::runTool("pdftotext", { "-layout", "-f", QString::number(page), "-l", QString::number(page),
                                                   dir.filePath(name + ".pdf"), "-" })
            .out;
    }
};

} // namespace

TEST_F(PdfReport, TextsPagesAndMaskedRows)
{
    QList<CapturedNotification> list = bcexport::mixedNotifications();
    // Enough rows of one day for a second log page.
    for (int i = 0; i < 40; ++i)
        list << notification()
            .app("Calendar", "com.apple.iCal")
            .title("Meeting " + QString::number(i))
            .body(i % 3 ? "Room 4" : "")
            .at(at(2026, 3, 2, 18, 0, 0).addSecs(-60 * i));
    ASSERT_EQ(exportPdf(list, "report"), 3);
    const QString summary = pageText("report", 1);
    for (const char* s : { "Brindlecast", "Notification Archive Export", "Summary by App", "Total notifications: 46",
             "Calendar", "Messages", "Weird;App", "Page 1", "87.0%" })
        EXPECT_TRUE(summary.contains(QString::fromUtf8(s))) << s << "\n" << summary.toStdString();
    EXPECT_TRUE(summary.contains(QRegularExpression("Generated: \\d{1,2} [A-Z][a-z]+ \\d{4}, \\d\\d:\\d\\d")));

    const QString log = pageText("report", 2);
    for (const char* s : { "Notification Log", "2026-03-06", "[hidden]", "Bank", "Anna", "See you at 8; bring",
             "(no title)", "Line one", "Page 2", "00:00:15" })
        EXPECT_TRUE(log.contains(QString::fromUtf8(s))) << s << "\n" << log.toStdString();
    // Masked: neither the private title nor its body appear; only the first line of a body shows.
    const QString all = bcexport::runTool("pdftotext", { dir.filePath("report.pdf"), "-" }).out;
    EXPECT_FALSE(all.contains("Code 123"));
    EXPECT_FALSE(all.contains("Your code is 123"));
    EXPECT_FALSE(all.contains("Line two"));
    EXPECT_TRUE(pageText("report", 3).contains("Page 3"));

    // Included on request.
    exportPdf(list, "report-clear", true);
    const QString clear = bcexport::runTool("pdftotext", { dir.filePath("report-clear.pdf"), "-" }).out;
    EXPECT_TRUE(clear.contains("Code 123"));
    EXPECT_FALSE(clear.contains("[hidden]"));
}

TEST_F(PdfReport, EmptyListGivesTwoPages)
{
    ASSERT_EQ(exportPdf({}, "empty"), 2);
    EXPECT_TRUE(pageText("empty", 1).contains("Total notifications: 0"));
    const QString log = pageText("empty", 2);
    EXPECT_TRUE(log.contains("Notification Log"));
    EXPECT_TRUE(log.contains("Page 2"));
}

TEST_F(PdfReport, UsesInterWhenInstalled)
{
    if (!QFontDatabase::families().contains("Inter"))
        GTEST_SKIP() << "fonts-inter not installed";
    EXPECT_EQ(PdfPainterCanvas::textFamily(), "Inter");
    exportPdf(bcexport::mixedNotifications(), "fonts");
    const auto fonts = bcexport::runTool("pdffonts", { dir.filePath("fonts.pdf") });
    if (!fonts.ran)
        GTEST_SKIP() << "pdffonts not installed";
    for (const char* face : { "Inter-Regular", "Inter-Medium", "Inter-SemiBold", "Inter-Bold" })
        EXPECT_TRUE(fonts.out.contains(QString::fromLatin1(face))) << face << "\n" << fonts.out.toStdString();
}

// Colour emoji fonts hold bitmaps that a PDF cannot carry: emoji and symbols are drawn from an
// outline font instead, so they show on the page (the log page with them differs from the same
// page without them), and the symbols copy out of the document like any other character.
TEST_F(PdfReport, EmojiAndSymbolsAreDrawnFromAnOutlineFont)
{
    if (!QFontDatabase::families().contains("Symbola"))
        GTEST_SKIP() << "fonts-symbola not installed";
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "pdftoppm not installed";
    // The log page as pdftoppm draws it, by its pixels that are clearly not white.
    const auto inkOfLogPage = [&](const QString& title, const QString& name) {
        const QList<CapturedNotification> list { notification().app("Party", "com.example.party").title(title).at(at(2026, 3, 5, 20, 0, 0)) };
        EXPECT_EQ(exportPdf(list, name), 2);
        const QString png = dir.filePath(name);
        const auto r = bcexport::runTool("pdftoppm", { "-png", "-r", "150", "-f", "2", "-l", "2", "-singlefile",
                                                         dir.filePath(name + ".pdf"), png });
        EXPECT_EQ(r.exitCode, 0);
        const QImage page(png + ".png");
        int ink = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                ink += qGray(page.pixel(x, y)) < 200;
        return ink;
    };
    const int plain = inkOfLogPage(QStringLiteral("Cake at eight"), "plain");
    const int emoji = inkOfLogPage(QStringLiteral("Cake at eight \U0001F382\U0001F389\U0001F600"), "emoji");
    ASSERT_GT(plain, 0);
    // Three emoji at 9 points take far more than a few stray pixels.
    EXPECT_GT(emoji, plain + 100) << "the emoji left no ink: " << plain << " against " << emoji;
    EXPECT_TRUE(pageText("emoji", 2).contains(QStringLiteral("Cake at eight \U0001F382\U0001F389\U0001F600")))
        << pageText("emoji", 2).toStdString();

    inkOfLogPage(QStringLiteral("Coffee \u2615 and a plane \u2708 to \u263A"), "symbols");
    EXPECT_TRUE(pageText("symbols", 2).contains(QStringLiteral("Coffee \u2615 and a plane \u2708 to \u263A")))
        << pageText("symbols", 2).toStdString();
    const auto fonts = bcexport::runTool("pdffonts", { dir.filePath("emoji.pdf") });
    if (fonts.ran) {
        EXPECT_TRUE(fonts.out.contains("Symbola")) << fonts.out.toStdString();
    }
}

TEST_F(PdfReport, TextsAreCutToTheirFirstLineAndNeverReorderTheRow)
{
    EXPECT_EQ(PdfPainterCanvas::shownText("first\nsecond"), "first");
    EXPECT_EQ(PdfPainterCanvas::shownText("first\r\nsecond"), "first");
    EXPECT_EQ(PdfPainterCanvas::shownText(QStringLiteral("a\u2028b")), "a");
    EXPECT_EQ(PdfPainterCanvas::shownText(QStringLiteral("\u202Eevil\u202C name")), "evil name");
    EXPECT_EQ(PdfPainterCanvas::shownText(QStringLiteral("tab\there")), "tab here");
    EXPECT_EQ(PdfPainterCanvas::shownText(QString("nul") + QChar(0) + "x"), QStringLiteral("nul\u2400x"));
    EXPECT_EQ(PdfPainterCanvas::shownText(QString(100000, u'w')).size(), 512);
    // A cut never splits a surrogate pair.
    QString emoji;
    for (int i = 0; i < 300; ++i)
        emoji += QStringLiteral("\U0001F600");
    const QString shown = PdfPainterCanvas::shownText(emoji);
    EXPECT_FALSE(shown.back().isHighSurrogate());
    EXPECT_EQ(shown.size() % 2, 0);
}

// Characters beyond U+FFFF (emoji, mathematical letters) copy out of the document as they were
// drawn, wherever they stand: an app name of the summary page, titles, bodies, more than a
// hundred different ones. Where the order in which the writer met a right-to-left line's glyphs is
// not known, they may be left out, but no character ever copies out as another.
TEST_F(PdfReport, CharactersBeyondTheBasicPlaneCopyOut)
{
    if (!QFontDatabase::families().contains("Symbola"))
        GTEST_SKIP() << "fonts-symbola not installed";
    const auto ucs = [](char32_t first, char32_t last) {
        QString s;
        for (char32_t c = first; c <= last; ++c)
            s += QString::fromUcs4(&c, 1);
        return s;
    };
    QList<CapturedNotification> list {
        notification().app(QStringLiteral("Party \U0001F389"), "a").title(QStringLiteral("Cake \U0001F382 at eight \U0001F600"))
            .body(QStringLiteral("\u2615 \U0001F382\U0001F382 done \u2708")).at(at(2026, 3, 5, 20, 0, 0)),
        notification().app("Math", "c").title(QStringLiteral("\U0001D400\U0001D401 bold")).at(at(2026, 3, 5, 18, 0, 0)),
        notification().app("Hebrew", "d").title(QStringLiteral("\u05E9\u05DC\u05D5\u05DD \U0001F680")).at(at(2026, 3, 5, 17, 0, 0)),
        notification().app("Hebrew", "d").title(QStringLiteral("\u05D8\u05D9\u05E1\u05D4 \U0001F681\U0001F682 \u05E8\u05DB\u05D1\u05EA"))
            .at(at(2026, 3, 5, 16, 0, 0)),
    };
    // 150 different ones, 30 to a title.
    QStringList many;
    for (char32_t first = 0x1F300; first < 0x1F300 + 150; first += 30) {
        many << ucs(first, first + 29);
        list << notification().app("Many", "b").title(many.back()).at(at(2026, 3, 5, 19, 0, 0));
    }
    ASSERT_EQ(exportPdf(list, "beyond"), 2);
    const QString summary = pageText("beyond", 1);
    EXPECT_TRUE(summary.contains(QStringLiteral("Party \U0001F389"))) << summary.toStdString();
    const QString log = pageText("beyond", 2);
    for (const QString& s : { QStringLiteral("Cake \U0001F382 at eight \U0001F600"),
             QStringLiteral("\u2615 \U0001F382\U0001F382 done \u2708"), QStringLiteral("\U0001D400\U0001D401 bold"),
             QStringLiteral("\U0001F680") })
        EXPECT_TRUE(log.contains(s)) << s.toStdString() << "\n" << log.toStdString();
    for (const QString& s : many)
        EXPECT_TRUE(log.contains(s)) << s.toStdString() << "\n" << log.toStdString();

    // The right-to-left row's two emoji may have reached the writer in either order: left out.
    EXPECT_FALSE(log.contains(QStringLiteral("\U0001F681")) || log.contains(QStringLiteral("\U0001F682")));

    QSet<char32_t> drawn;
    for (const CapturedNotification& n : list)
        for (char32_t c : (n.appName + n.title + n.body).toUcs4())
            drawn.insert(c);
    for (char32_t c : log.toUcs4())
        EXPECT_TRUE(c < 0x10000 || drawn.contains(c)) << "U+" << std::hex << uint(c) << " was never drawn";
}

// A document without such characters is left as Qt wrote it; one with them gains one update.
TEST_F(PdfReport, OnlyDocumentsWithCharactersBeyondTheBasicPlaneAreCompleted)
{
    if (!QFontDatabase::families().contains("Symbola"))
        GTEST_SKIP() << "fonts-symbola not installed";
    exportPdf(bcexport::mixedNotifications(), "plain");
    exportPdf({ notification().app("Party", "a").title(QStringLiteral("\U0001F382")).at(at(2026, 3, 5, 20, 0, 0)) }, "cake");
    EXPECT_EQ(bctest::fileBytes(dir.filePath("plain.pdf")).count("%%EOF"), 1);
    EXPECT_EQ(bctest::fileBytes(dir.filePath("cake.pdf")).count("%%EOF"), 2);
}
