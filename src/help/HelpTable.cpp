/*
 * Lays out a table of HelpText cells by hand. Each line's cells share the width equally, each line
 * is as tall as its tallest cell at that width, and one-pixel rules separate the lines.
 * lineHeights caches the heights for one width and is shared by heightForWidth, place and
 * paintEvent, so layout and painting agree. The cells are child widgets created in the
 * constructor. place() positions them on each resize. paintEvent draws the header fill, alternate
 * row shading, the rules and the rounded border.
 */
#include "help/HelpTable.h"

#include "help/HelpText.h"
#include "ui/Ui.h"

#include <QPainter>
#include <QPainterPath>

namespace bc {

namespace {

constexpr qreal radius = 7;

// Left edge of the i-th of n equal shares of a width.
int shareStart(int width, int i, int n) { return n ? width * i / n : 0; }

// Shares come from shareStart, so rounding goes to the later cells. For example, a width of 100
// over 3 cells gives edges 0, 33, 66 and 100, so the widths are 33, 33 and 34. A line with no
// cells has height 0.
int lineHeight(const QList<HelpText*>& cells, int width)
{
    int height = 0;
    const int n = int(cells.size());
    for (int i = 0; i < n; ++i)
        height = std::max(height, cells[i]->heightForWidth(shareStart(width, i + 1, n) - shareStart(width, i, n)));
    return height;
}

} // namespace

HelpTable::HelpTable(const QStringList& headers, const QList<QStringList>& rows, QWidget* parent)
    : QWidget(parent), m_headerTexts(headers), m_rowTexts(rows)
{
    for (const QString& text : headers) {
        auto* cell = new HelpText(text, ui::systemFont(11, QFont::DemiBold), ui::Tint::secondary, 1.0, this);
        cell->setContentsMargins(8, 6, 8, 6);
        m_header << cell;
    }
    for (const QStringList& row : rows) {
        QList<HelpText*> cells;
        for (int column = 0; column < row.size(); ++column) {
            auto* cell = new HelpText(row[column], ui::systemFont(12),
                column == 0 ? ui::Tint::primary : ui::Tint::secondary, 1.0, this);
            cell->setContentsMargins(8, 5, 8, 5);
            cells << cell;
        }
        m_rows << cells;
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

const QList<int>& HelpTable::lineHeights(int width) const
{
    // The heights are recomputed only when the width differs from the cached one. Nothing else in
    // this class invalidates the cache.
    if (width != m_cachedWidth) {
        m_cachedHeights.clear();
        m_cachedHeights << lineHeight(m_header, width);
        for (const QList<HelpText*>& row : m_rows)
            m_cachedHeights << lineHeight(row, width);
        m_cachedWidth = width;
    }
    return m_cachedHeights;
}

int HelpTable::heightForWidth(int width) const
{
    // For example, a 30-pixel header and three 24-pixel rows give 30 + 72, plus 1 for the header
    // rule and 2 for the rules between rows, which is 105.
    const QList<int>& heights = lineHeights(width);
    int total = 0;
    for (int h : heights)
        total += h;
    // A rule under the header, and one between two body rows.
    return total + 1 + std::max(0, int(m_rows.size()) - 1);
}

QSize HelpTable::sizeHint() const
{
    int width = 0;
    auto natural = [](const QList<HelpText*>& cells) {
        int w = 0;
        for (const HelpText* cell : cells)
            w += cell->sizeHint().width();
        return w;
    };
    // The natural width is the widest line, measured as the sum of its cells' natural widths.
    width = natural(m_header);
    for (const QList<HelpText*>& row : m_rows)
        width = std::max(width, natural(row));
    return { width, heightForWidth(width) };
}

QSize HelpTable::minimumSizeHint() const
{
    qsizetype columns = m_header.size();
    for (const QList<HelpText*>& row : m_rows)
        columns = std::max(columns, row.size());
    // 40 pixels per column of the widest line. For example, 4 columns give 160.
    const int width = int(columns) * 40;
    return { width, heightForWidth(width) };
}

// Cells move only on resize. paintEvent and place read the same cached heights for the current
// width.
void HelpTable::resizeEvent(QResizeEvent*) { place(); }

void HelpTable::place()
{
    const int width = this->width();
    const QList<int>& heights = lineHeights(width);
    int y = 0;
    auto placeLine = [&](const QList<HelpText*>& cells, int height) {
        const int n = int(cells.size());
        for (int i = 0; i < n; ++i) {
            const int x = shareStart(width, i, n);
            const int w = shareStart(width, i + 1, n) - x;
            // Each cell's height is measured at its own share width, as lineHeight does, so height
            // - h is never negative.
            const int h = cells[i]->heightForWidth(w);
            // Cells of unequal height are centred against each other.
            cells[i]->setGeometry(x, y + (height - h) / 2, w, h);
        }
        y += height;
    };
    placeLine(m_header, heights[0]);
    // Skips the header rule's pixel, matching the rule paintEvent draws at this y.
    y += 1;
    for (int r = 0; r < m_rows.size(); ++r) {
        placeLine(m_rows[r], heights[r + 1]);
        y += 1;
    }
}

void HelpTable::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half the 0.5-pixel border width, so the stroke drawn later stays inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    p.save();
    // The clip makes the header fill and row shading follow the rounded corners.
    p.setClipPath(shape);

    const QList<int>& heights = lineHeights(width());
    // heights[0] always exists, because lineHeights appends the header's height first, and that
    // height is 0 when there are no headers.
    int y = heights[0];
    QColor header = ui::controlBackground();
    // The header uses the control background at 60% of its alpha, and the shaded rows below use
    // 30%.
    header.setAlphaF(header.alphaF() * 0.6);
    p.fillRect(QRect(0, 0, width(), y), header);
    p.fillRect(QRect(0, y, width(), 1), ui::separator());
    y += 1;
    QColor shade = ui::controlBackground();
    shade.setAlphaF(shade.alphaF() * 0.3);
    QColor rule = ui::separator();
    rule.setAlphaF(rule.alphaF() * 0.4);
    for (int r = 0; r < m_rows.size(); ++r) {
        const int h = heights[r + 1];
        // Odd rows (the second, the fourth, and so on) are shaded.
        if (r % 2 == 1)
            p.fillRect(QRect(0, y, width(), h), shade);
        y += h;
        // Rules are drawn only between body rows, which matches the m_rows.size() - 1 that
        // heightForWidth counts.
        if (r < m_rows.size() - 1) {
            p.fillRect(QRect(0, y, width(), 1), rule);
            y += 1;
        }
    }
    // The clip is removed before the border is drawn, so the border stroke is not cut off at the
    // corners.
    p.restore();

    p.setPen(QPen(ui::separator(), 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

} // namespace bc
