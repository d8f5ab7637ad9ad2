#include "export/PdfPainterCanvas.h"

#include "export/PdfGlyphLog.h"
#include "export/PdfReportLayout.h"
#include "ui/MonoFont.h"
#include "ui/OutsideText.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

namespace bc {

namespace {

// More than a line of the widest cell can hold in the narrowest glyphs.
constexpr qsizetype kLaidOutChars = 512;

bool isLineBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029 || c == 0x0085; }

// The families after the text's own, tried for a character it lacks: an outline font for emoji
// and symbols. Without one the desktop's fallback is usually a colour emoji font of bitmaps,
// which a PDF cannot carry, and the character would vanish from the document.
const QStringList& outlineFallbacks()
{
    static const QStringList families = [] {
        QStringList out;
        for (const QString& family : PdfPainterCanvas::emojiFamilies())
            if (QFontDatabase::families().contains(family))
                out << family;
        return out;
    }();
    return families;
}

} // namespace

PdfPainterCanvas::PdfPainterCanvas(QPdfWriter& writer, QPainter& painter) : m_writer(writer), m_painter(painter) {}

QString PdfPainterCanvas::textFamily()
{
    static const QString family = QFontDatabase::families().contains(QStringLiteral("Inter"))
        ? QStringLiteral("Inter")
        : QGuiApplication::font().family();
    return family;
}

QString PdfPainterCanvas::shownText(const QString& text)
{
    qsizetype end = 0;
    const qsizetype limit = std::min(text.size(), kLaidOutChars);
    while (end < limit && !isLineBreak(text.at(end).unicode()))
        ++end;
    if (end < text.size() && end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    const QString shown = ui::outsideText(text.left(end), ui::Lines::single);
    // Each text is laid out on its own, so the isolation marks around the field are not needed.
    return shown.mid(1, shown.size() - 2);
}

QStringList PdfPainterCanvas::emojiFamilies() { return { QStringLiteral("Symbola") }; }

// Whether a text holds characters from the blocks of symbols and emoji (or beyond the basic
// plane), which the text families rarely have.
static bool mayNeedSymbols(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x2100 && (c.unicode() < 0x2E80 || c.isSurrogate() || c.unicode() >= 0xFE00))
            return true;
    return false;
}

const QFont& PdfPainterCanvas::fontFor(const PdfFont& spec, bool symbols)
{
    // Texts without symbols keep the plain family, so their fonts need no fallback search.
    symbols = symbols && !outlineFallbacks().isEmpty();
    const quint64 key = (quint64(symbols) << 48) | (quint64(qRound(spec.size * 100)) << 16)
        | (quint64(spec.weight) << 1) | quint64(spec.monospaced);
    auto it = m_fonts.find(key);
    if (it != m_fonts.end())
        return *it;
    QFont font;
    if (spec.monospaced) {
        font.setFamilies(QStringList { ui::monoFamily() } + (symbols ? outlineFallbacks() : QStringList {}));
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    } else {
        font.setFamilies(QStringList { textFamily() } + (symbols ? outlineFallbacks() : QStringList {}));
    }
    font.setPointSizeF(spec.size);
    font.setWeight(spec.weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Inter swaps dashes, colons, brackets and the like next to digits and capitals for alternate
    // glyphs that map back to no character, so "2026-03-05" would copy out of the document as
    // "2026 03 05". Plain glyphs keep the text readable; scripts that need shaping still get it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return *m_fonts.insert(key, font);
}

QRectF PdfPainterCanvas::toPage(const PdfRect& r) const
{
    return QRectF(r.x, PdfReportLayout::kPageHeight - r.y - r.height, r.width, r.height);
}

void PdfPainterCanvas::beginPage()
{
    if (m_begun)
        m_writer.newPage();
    m_begun = true;
}

void PdfPainterCanvas::fillRect(const PdfRect& rect, const QColor& color) { m_painter.fillRect(toPage(rect), color); }

void PdfPainterCanvas::fillRoundedRect(const PdfRect& rect, qreal radius, const QColor& color)
{
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(color);
    m_painter.drawRoundedRect(toPage(rect), radius, radius);
    m_painter.restore();
}

void PdfPainterCanvas::strokeLine(qreal x1, qreal y1, qreal x2, qreal y2, qreal width, const QColor& color)
{
    m_painter.save();
    m_painter.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
    const qreal h = PdfReportLayout::kPageHeight;
    m_painter.drawLine(QPointF(x1, h - y1), QPointF(x2, h - y2));
    m_painter.restore();
}

void PdfPainterCanvas::text(const QString& text, const PdfFont& font, const QColor& color, qreal x, qreal top,
    qreal width, PdfAlign align)
{
    const QString shown = shownText(text);
    if (shown.isEmpty() || width <= 0)
        return;
    QTextLayout layout(shown, fontFor(font, mayNeedSymbols(shown)), &m_writer);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    line.setLineWidth(width);
    layout.endLayout();
    const qreal left = align == PdfAlign::right ? x + width - line.naturalTextWidth() : x;
    if (m_glyphLog)
        m_glyphLog->record(line, shown);
    m_painter.setPen(color);
    line.draw(&m_painter, QPointF(left, PdfReportLayout::kPageHeight - top));
}

} // namespace bc
