/*
 * Wraps, measures and paints one block of text with a single cached QTextLayout. Every setter that
 * changes what or how the text is laid out calls invalidate(), which drops the layout, the natural
 * size and the per-width heights and asks the parent layout to measure again. heightForWidth() and
 * paintEvent() both go through layoutFor(), which lays the text out again only when the line width
 * changes. sizeHint() measures the unwrapped lines with font metrics instead, so it never disturbs
 * the width the layout was last painted at.
 */
#include "help/HelpText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>
#include <cmath>

namespace bc {

namespace {

// Wrapping keeps whole words together as long as a word fits the line.
constexpr auto wrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;

} // namespace

HelpText::HelpText(const QString& text, const QFont& font, ui::Tint tint, qreal opacity, QWidget* parent)
    : QWidget(parent), m_text(text), m_tint(tint), m_opacity(opacity)
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void HelpText::setText(const QString& text)
{
    // An unchanged text keeps its caches and its bold ranges.
    if (text == m_text)
        return;
    m_text = text;
    // Bold ranges are character positions in the old text, so they go with it; a caller that wants
    // bold must call setBoldRanges() after setText().
    m_bold.clear();
    invalidate();
}

void HelpText::setBoldRanges(const QList<std::pair<int, int>>& ranges)
{
    m_bold = ranges;
    invalidate();
}

void HelpText::setTint(ui::Tint tint, qreal opacity)
{
    m_tint = tint;
    m_opacity = opacity;
    // Colour only matters when painting, so the layout and the sizes stay valid and a repaint is
    // enough.
    update();
}

void HelpText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    invalidate();
}

void HelpText::invalidate()
{
    m_layout.reset();
    m_layoutWidth = -1;
    m_naturalWidth = -1;
    m_heights.clear();
    // updateGeometry() makes the parent layout ask heightForWidth() again, which now misses the
    // emptied cache and lays the text out afresh.
    updateGeometry();
    update();
}

void HelpText::prepare(QTextLayout& layout) const
{
    // A line feed in the text starts a new line.
    QString shown = m_text;
    // QTextLayout lays out one paragraph; a line separator forces a break inside it where a plain
    // line feed would not.
    shown.replace(u'\n', QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(wrapMode);
    option.setAlignment(m_alignment);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    if (!m_bold.isEmpty()) {
        QList<QTextLayout::FormatRange> formats;
        for (const auto& [start, length] : m_bold) {
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = length;
            // Only the weight changes, so bold parts keep the widget font's family and size.
            range.format.setFontWeight(QFont::Bold);
            formats << range;
        }
        layout.setFormats(formats);
    }
}

qreal HelpText::layOut(QTextLayout& layout, qreal lineWidth) const
{
    // Lines are stacked from y = 0, each below the last, so the result is their summed height:
    // three lines of 16 px give 48.
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

const QTextLayout& HelpText::layoutFor(int lineWidth) const
{
    // One layout object for the text: laying it out again at another width reuses its shaping.
    if (!m_layout) {
        m_layout = std::make_unique<QTextLayout>();
        prepare(*m_layout);
        m_layoutWidth = -1;
    }
    // A width of zero or less, as when the widget is narrower than its margins, is laid out at 1
    // px instead: 10 px wide with 8 + 8 margins asks for -6 and gets 1.
    lineWidth = std::max(1, lineWidth);
    // The same width reuses the last line breaks; painting at the width heightForWidth() just used
    // costs no new layout.
    if (lineWidth != m_layoutWidth) {
        m_layoutHeight = layOut(*m_layout, lineWidth);
        m_layoutWidth = lineWidth;
    }
    return *m_layout;
}

int HelpText::heightForWidth(int width) const
{
    // Layouts ask for the same few widths again and again.
    const auto known = m_heights.constFind(width);
    if (known != m_heights.constEnd())
        return *known;
    // The cache key is the outer width, so the margins are taken off here and added back to the
    // height.
    const QMargins m = contentsMargins();
    layoutFor(width - m.left() - m.right());
    // Fractional line heights round up: 47.3 px of lines with 4 px of bottom margin gives 52.
    const int height = int(std::ceil(m_layoutHeight)) + m.top() + m.bottom();
    m_heights.insert(width, height);
    return height;
}

QSize HelpText::sizeHint() const
{
    if (m_naturalWidth < 0) {
        // Measured apart from the layout, which keeps the width it is painted at.
        QFont f = font();
        // If any range is bold the whole text is measured bold, so the hint is never narrower than
        // the mixed text.
        if (!m_bold.isEmpty())
            f.setWeight(QFont::Bold);
        const QFontMetricsF metrics(f);
        // Each hard line is measured unwrapped; the height is one font line per hard line, so
        // "a\nb" counts two lines.
        const QStringList lines = m_text.split(u'\n');
        qreal widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        m_naturalWidth = int(std::ceil(widest));
        m_naturalHeight = int(std::ceil(metrics.height() * lines.size()));
    }
    const QMargins m = contentsMargins();
    return { m_naturalWidth + m.left() + m.right() + 1, m_naturalHeight + m.top() + m.bottom() };
}

QSize HelpText::minimumSizeHint() const
{
    // Narrow enough for any layout; the height then follows the width given.
    const QMargins m = contentsMargins();
    // Four average characters plus the margins, or less if the whole text is narrower; with 7 px
    // characters and no margins that is 28 px.
    const int width = std::min(sizeHint().width(), m.left() + m.right() + fontMetrics().averageCharWidth() * 4);
    return { width, fontMetrics().height() + m.top() + m.bottom() };
}

void HelpText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = contentsRect();
    p.setPen(ui::color(m_tint, m_opacity));
    // The layout is taken at the contents width, the same width heightForWidth() subtracts the
    // margins to reach.
    layoutFor(r.width()).draw(&p, r.topLeft());
}

void HelpText::changeEvent(QEvent* e)
{
    // ContentsRectChange follows setContentsMargins(), which changes the line width every cached
    // height was computed for.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::LayoutDirectionChange
        || e->type() == QEvent::ContentsRectChange)
        invalidate();
    QWidget::changeEvent(e);
}

} // namespace bc
