#include "help/HelpText.h"

#include <QEvent>
#include <QPainter>
#include <QTextOption>
#include <cmath>

namespace bc {

namespace {

// Wrapping keeps whole words together as long as a word fits the line.
constexpr auto wrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;
// Line widths for measuring the natural (unwrapped) width.
constexpr qreal unlimited = 1.0e6;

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
    if (text == m_text)
        return;
    m_text = text;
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
    update();
}

void HelpText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void HelpText::invalidate()
{
    m_cachedWidth = -1;
    m_naturalWidth = -1;
    updateGeometry();
    update();
}

void HelpText::prepare(QTextLayout& layout) const
{
    // A line feed in the text starts a new line.
    QString shown = m_text;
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
            range.format.setFontWeight(QFont::Bold);
            formats << range;
        }
        layout.setFormats(formats);
    }
}

qreal HelpText::layOut(QTextLayout& layout, qreal lineWidth) const
{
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

int HelpText::heightForWidth(int width) const
{
    if (width == m_cachedWidth)
        return m_cachedHeight;
    const QMargins m = contentsMargins();
    QTextLayout layout;
    prepare(layout);
    const qreal lineWidth = std::max(1, width - m.left() - m.right());
    m_cachedWidth = width;
    m_cachedHeight = int(std::ceil(layOut(layout, lineWidth))) + m.top() + m.bottom();
    return m_cachedHeight;
}

QSize HelpText::sizeHint() const
{
    if (m_naturalWidth < 0) {
        QTextLayout layout;
        prepare(layout);
        layOut(layout, unlimited);
        qreal widest = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
        m_naturalWidth = int(std::ceil(widest));
    }
    const QMargins m = contentsMargins();
    const int width = m_naturalWidth + m.left() + m.right() + 1;
    return { width, heightForWidth(width) };
}

QSize HelpText::minimumSizeHint() const
{
    // Narrow enough for any layout; the height then follows the width given.
    const QMargins m = contentsMargins();
    const int width = std::min(sizeHint().width(), m.left() + m.right() + fontMetrics().averageCharWidth() * 4);
    return { width, fontMetrics().height() + m.top() + m.bottom() };
}

void HelpText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = contentsRect();
    QTextLayout layout;
    prepare(layout);
    layOut(layout, std::max(1, r.width()));
    p.setPen(ui::color(m_tint, m_opacity));
    layout.draw(&p, r.topLeft());
}

void HelpText::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange || e->type() == QEvent::LayoutDirectionChange
        || e->type() == QEvent::ContentsRectChange)
        invalidate();
    QWidget::changeEvent(e);
}

} // namespace bc
