/*
 * Checks that text from outside the program is passed through outsideText, with direction controls
 * dropped, line breaks and other controls made visible or turned to spaces, and an optional length
 * limit that cuts only between whole characters. Each result comes back wrapped as one isolated
 * run. A further check shows that an ElidedLabel's tool tip carries its text as plain text.
 */
#include "ui/ElidedLabel.h"
#include "ui/OutsideText.h"

#include <QTextDocument>

#include <gtest/gtest.h>

using bc::ui::Lines;
using bc::ui::outsideText;

namespace {

// Every expected result is wrapped in U+2068 (first strong isolate) and U+2069 (pop directional
// isolate), so the text's direction cannot leak into what surrounds it.
QString isolated(const QString& s) { return QChar(0x2068) + s + QChar(0x2069); }

} // namespace

TEST(OutsideText, ControlsAreNeutralisedAndShown)
{
    struct Case {
        QString in;
        Lines lines;
        QString shown;
    };
    // In single mode each line break becomes a space, so "\r\n" gives two spaces. In keep mode
    // "\r\n" and a lone "\r" each become one "\n". C0 controls and DEL become their Control
    // Pictures symbols, while NEL (U+0085) becomes a line break. LRM and RLM marks stay.
    const Case cases[] = {
        { QStringLiteral("Mail"), Lines::single, QStringLiteral("Mail") },
        { QStringLiteral("Bidi\u202EppA"), Lines::single, QStringLiteral("BidippA") },
        { QStringLiteral("\u202Bx\u202C \u2066y\u2069 \u2067z\u2068"), Lines::single, QStringLiteral("x y z") },
        { QStringLiteral("a\nb\r\nc"), Lines::single, QStringLiteral("a b  c") },
        { QStringLiteral("a\nb\r\nc\rd"), Lines::keep, QStringLiteral("a\nb\nc\nd") },
        { QStringLiteral("tab\there"), Lines::keep, QStringLiteral("tab here") },
        { QString::fromUtf16(u"nul\0esc\x1b" u"del\x7f" u"c1\x85", 15), Lines::keep,
          QString::fromUtf16(u"nul\u2400esc\u241bdel\u2421c1\n") },
        { QStringLiteral("\u200Fמה\u200E ok"), Lines::single, QStringLiteral("\u200Fמה\u200E ok") }, // marks stay
        { QStringLiteral("😀 🇩🇪"), Lines::single, QStringLiteral("😀 🇩🇪") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(outsideText(c.in, c.lines), isolated(c.shown)) << c.in.toStdString();
}

TEST(OutsideText, LengthLimitNeverSplitsACharacter)
{
    // The limit counts characters and adds an ellipsis only when something was cut. In "a😀b" with
    // limit 2, the emoji's surrogate pair would straddle the cut, so only "a" is kept.
    EXPECT_EQ(outsideText(QStringLiteral("abcdef"), Lines::single, 3), isolated(QStringLiteral("abc…")));
    EXPECT_EQ(outsideText(QStringLiteral("abc"), Lines::single, 3), isolated(QStringLiteral("abc")));
    EXPECT_EQ(outsideText(QStringLiteral("a😀b"), Lines::single, 2), isolated(QStringLiteral("a…")));
    EXPECT_EQ(outsideText(QStringLiteral("abc"), Lines::single, 0), isolated(QStringLiteral("…")));
}

// Qt shows a tool tip as rich text when it looks like markup: a label that takes its tool tip
// from the text it shows must hand it over as plain text.
TEST(OutsideText, AnElidedLabelsToolTipIsNeverReadAsMarkup)
{
    // Text with tags, an image and an ampersand, which Qt::mightBeRichText would take for markup
    // if it were passed on unchanged.
    const QString text = QStringLiteral("<b>bold</b> <img src=\"x\"> & more");
    const bc::ui::ElidedLabel label(text, QFont(), bc::ui::Tint::secondary);
    const QString tip = label.toolTip();
    QTextDocument shown;
    // Renders the tip the way Qt decides to. The assertion holds only if the markup-looking text
    // comes back exactly as given.
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    EXPECT_EQ(shown.toPlainText(), text) << tip.toStdString();
}
