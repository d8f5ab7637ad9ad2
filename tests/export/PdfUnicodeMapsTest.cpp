// Completing a written document's character maps: the entries added for glyphs beyond U+FFFF, the
// incremental update that carries them, and every case where the map is left as it stands
// because the document does not read as expected or disagrees with the drawing's log.

#include "export/PdfGlyphLog.h"
#include "export/PdfUnicodeMaps.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QTextLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace bc;

namespace {

// The end of a document as Qt writes it for one face whose glyphs 1-3 are U+2615 and two emoji:
// the CID font with its widths, the map (which knows only U+2615), the Type0 font and the trailer.
QByteArray tail(int widths = 4)
{
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\n"
                      "endcodespacerange\n2 beginbfrange\n<0000> <0000> <0000>\n<0001> <0001> [<2615> ]\nendbfrange\n"
                      "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    QByteArray w;
    for (int i = 0; i < widths; ++i)
        w += "600 ";
    return "endobj\n15 0 obj\n<< /Type /Font\n/Subtype /CIDFontType2\n/BaseFont /Symbola\n/CIDToGIDMap /Identity\n/W [0 ["
        + w + "]\n]\n>>\nendobj\n16 0 obj\n<< /Length " + QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap
        + "\nendstream\nendobj\n8 0 obj\n<< /Type /Font\n/Subtype /Type0\n/BaseFont /Symbola\n/Encoding /Identity-H\n"
          "/DescendantFonts [15 0 R]\n/ToUnicode 16 0 R>>\nendobj\nxref\n0 1\n0000000000 65535 f \ntrailer\n<<\n/Size 25 \n"
          "/Info 1 0 R\n/Root 2 0 R\n>>\nstartxref\n12766 \n%%EOF";
}

class PdfUnicodeMaps : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFontDatabase::families().contains("Symbola"))
            GTEST_SKIP() << "fonts-symbola not installed";
    }
    // The log of one line drawn from Symbola.
    static PdfGlyphLog logOf(const QString& text)
    {
        QFont font;
        font.setFamilies({ QStringLiteral("Symbola") });
        QTextLayout layout(text, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(10000);
        layout.endLayout();
        PdfGlyphLog log;
        log.record(line, text);
        return log;
    }
};

} // namespace

TEST_F(PdfUnicodeMaps, AddsTheMissingCharactersAsAnIncrementalUpdate)
{
    const PdfGlyphLog log = logOf(QStringLiteral("\u2615\U0001F382\U0001F600\U0001F382"));
    ASSERT_NE(log.face("Symbola"), nullptr);
    const QByteArray before = tail();
    const qint64 offset = 5000;
    const QByteArray update = pdfmaps::completion(before, offset, log);
    ASSERT_FALSE(update.isEmpty());

    // The map keeps Qt's entries and gains the two emoji, as surrogate pairs.
    EXPECT_TRUE(update.contains("<0001> <0001> [<2615> ]")) << update.constData();
    EXPECT_TRUE(update.contains("2 beginbfchar\n<0002> <D83CDF82>\n<0003> <D83DDE00>\nendbfchar\nendcmap")) << update.constData();
    // Replaced under its own number, found by the new cross-reference section, which points back
    // to Qt's.
    const qsizetype object = update.indexOf("16 0 obj\n");
    const qsizetype xref = update.indexOf("xref\n16 1\n");
    ASSERT_GT(object, 0);
    ASSERT_GT(xref, object);
    EXPECT_TRUE(update.contains("xref\n16 1\n" + QByteArray::number(offset + before.size() + object).rightJustified(10, '0')
        + " 00000 n \ntrailer\n"));
    EXPECT_TRUE(update.contains("/Root 2 0 R\n/Prev 12766\n>>\nstartxref\n" + QByteArray::number(offset + before.size() + xref)
        + "\n%%EOF\n"))
        << update.constData();
    const auto length = QRegularExpression("16 0 obj\n<< /Length (\\d+) >>\nstream\n").match(QString::fromLatin1(update));
    ASSERT_TRUE(length.hasMatch());
    EXPECT_EQ(update.mid(length.capturedEnd() + length.captured(1).toInt(), 10), "\nendstream");
}

// Anything that does not read as Qt writes it, or disagrees with the log, adds nothing.
TEST_F(PdfUnicodeMaps, LeavesTheMapAloneUnlessAllAgrees)
{
    const PdfGlyphLog log = logOf(QStringLiteral("\u2615\U0001F382\U0001F600"));
    const auto replaced = [](QByteArray from, const QByteArray& what, const QByteArray& with) {
        return from.replace(what, with);
    };
    const struct {
        const char* what;
        QByteArray tail;
    } cases[] = {
        { "the writer numbered another glyph 1", replaced(tail(), "[<2615> ]", "[<2708> ]") },
        { "the face holds more glyphs than were logged", tail(5) },
        { "a number beyond the logged glyphs",
            replaced(tail(), "[<2615> ]", "[<2615> ]\n<0009> <0009> <0041>") },
        { "two fonts of that name",
            replaced(tail(), "endobj\nxref",
                "endobj\n9 0 obj\n<< /Type /Font\n/Subtype /Type0\n/BaseFont /Symbola\n/ToUnicode 16 0 R>>\nendobj\nxref") },
        { "another face", replaced(tail(), "/BaseFont /Symbola\n/Encoding", "/BaseFont /DejaVuSans\n/Encoding") },
        { "a map cut short", replaced(tail(), "\nendstream", "") },
        { "a map it cannot read", replaced(tail(), "<2615>", "<26G5>") },
        { "no trailer", tail().left(tail().indexOf("trailer")) },
        { "a trailer with an earlier update", replaced(tail(), "/Root 2 0 R", "/Root 2 0 R\n/Prev 10") },
    };
    ASSERT_FALSE(pdfmaps::completion(tail(), 0, log).isEmpty());
    for (const auto& c : cases)
        EXPECT_TRUE(pdfmaps::completion(c.tail, 0, log).isEmpty()) << c.what;
}

// The log knows which character each glyph stands for where the writer's order is certain: always
// left to right, and right to left only for a face's one new glyph on the line.
TEST_F(PdfUnicodeMaps, LogKnowsCharactersOnlyWhereTheOrderIsCertain)
{
    const struct {
        QString text;
        QList<char32_t> known; // by number, from 1
    } cases[] = {
        { QStringLiteral("\u2615\U0001F382\U0001F600\U0001F382"), { 0, 0x1F382, 0x1F600 } },
        { QStringLiteral("\u05D0\U0001F382\U0001F600"), { 0, 0 } },
        { QStringLiteral("\u05D0\U0001F382"), { 0x1F382 } },
    };
    for (const auto& c : cases) {
        const PdfGlyphLog log = logOf(c.text);
        const PdfGlyphLog::Face* face = log.face("Symbola");
        ASSERT_NE(face, nullptr);
        QList<char32_t> known;
        for (qsizetype n = 1; n < face->glyphs.size(); ++n)
            known << face->characterOf(n);
        EXPECT_EQ(known, c.known) << c.text.toStdString();
    }
}

TEST_F(PdfUnicodeMaps, RecorderKeepsWhatIsWrittenOnceAsked)
{
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    PdfTailRecorder recorder(target);
    recorder.open(QIODevice::WriteOnly);
    recorder.write("%PDF-1.4\n");
    recorder.startRecording();
    recorder.write("fonts\n");
    recorder.write("trailer");
    EXPECT_EQ(target.data(), "%PDF-1.4\nfonts\ntrailer");
    EXPECT_EQ(recorder.tail(), "fonts\ntrailer");
    EXPECT_EQ(recorder.tailOffset(), 9);
}
