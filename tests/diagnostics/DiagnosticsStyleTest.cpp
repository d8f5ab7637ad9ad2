// Colours from hexadecimal text, the palette of categories and levels.

#include "diagnostics/DiagnosticsStyle.h"
#include "ui/MonoFont.h"

#include <QByteArrayView>
#include <QFontInfo>
#include <QFontMetricsF>
#include <gtest/gtest.h>

using bc::DiagnosticsStyle;
using Category = bc::DiagnosticEntry::Category;
using Level = bc::DiagnosticEntry::Level;

TEST(DiagnosticsStyle, ColorFromHexText)
{
    struct Case {
        const char* text;
        QRgb rgb;
    };
    const Case cases[] = {
        { "4FC3F7", 0x4FC3F7 },
        { "#4FC3F7", 0x4FC3F7 },      // a leading sign is dropped
        { "  #4fc3f7!! ", 0x4FC3F7 }, // ends trimmed, lower case read
        { "FF4FC3F7", 0x4FC3F7 },     // bits above 23 ignored
        { "81C784", 0x81C784 },
        { "", 0x000000 },             // nothing to read: black
        { "zzz", 0x000000 },
        { "#", 0x000000 },
        { "12G456", 0x000012 },       // reading stops at the first non-digit
        { "ABC", 0x000ABC },
        { "FFFFFFFFFFFFFFFFFF", 0xFFFFFF }, // too large for 64 bits: the largest number
    };
    for (const Case& c : cases) {
        const QColor color = DiagnosticsStyle::color(c.text);
        EXPECT_EQ(color.rgb() & 0xFFFFFF, c.rgb) << c.text;
        EXPECT_EQ(color.alpha(), 255) << c.text;
    }
}

TEST(DiagnosticsStyle, CategoriesAndLevels)
{
    EXPECT_EQ(DiagnosticsStyle::categoryColor(Category::ax), QColor(0x4F, 0xC3, 0xF7));
    EXPECT_EQ(DiagnosticsStyle::categoryColor(Category::usernoted), QColor(0x81, 0xC7, 0x84));
    EXPECT_EQ(DiagnosticsStyle::categoryColor(Category::legacy), QColor(0xFF, 0xB7, 0x4D));
    EXPECT_EQ(DiagnosticsStyle::categoryColor(Category::cofra), QColor(0xCE, 0x93, 0xD8));
    EXPECT_EQ(DiagnosticsStyle::categoryColor(Category::system), QColor(0x90, 0xA4, 0xAE));
    EXPECT_EQ(DiagnosticsStyle::levelGlyph(Level::info), QString(QChar(0x00B7)));
    EXPECT_EQ(DiagnosticsStyle::levelGlyph(Level::success), QString(QChar(0x25CF)));
    EXPECT_EQ(DiagnosticsStyle::levelGlyph(Level::warning), QString(QChar(0x25C6)));
    EXPECT_EQ(DiagnosticsStyle::levelGlyph(Level::activity), QString(QChar(0x25B6)));
    EXPECT_EQ(DiagnosticsStyle::levelColor(Level::success), QColor(0x81, 0xC7, 0x84));
    EXPECT_EQ(DiagnosticsStyle::levelColor(Level::warning), QColor(0xFF, 0xB7, 0x4D));
    EXPECT_EQ(DiagnosticsStyle::levelColor(Level::activity), QColor(0x4F, 0xC3, 0xF7));
}

// What the monospaced face is for: digits and colon of one width, so times, counts and columns
// line up, at every size and weight the window uses (whatever the face declares about itself).
TEST(DiagnosticsStyle, MonoDigitsAndColonShareOneWidth)
{
    for (const qreal size : { 8, 9, 10, 11, 12, 13, 14 }) {
        for (const QFont::Weight weight : { QFont::Normal, QFont::Medium, QFont::DemiBold }) {
            const QFont font = DiagnosticsStyle::mono(size, weight);
            const QFontMetricsF fm(font);
            const qreal zero = fm.horizontalAdvance(u'0');
            EXPECT_GT(zero, 0);
            for (const char c : QByteArrayView(bc::ui::kMonoProbe))
                EXPECT_NEAR(fm.horizontalAdvance(QChar::fromLatin1(c)), zero, 0.01)
                    << c << " in " << QFontInfo(font).family().toStdString() << " " << size << " " << weight;
        }
    }
}
