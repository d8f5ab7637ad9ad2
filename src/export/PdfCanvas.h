#pragma once
// What the PDF report's layout draws on: pages of A4 in points, with the origin at the bottom-left
// corner and y growing upwards. The report's painter draws on a PDF document; tests record the
// calls and check the geometry.

#include <QColor>
#include <QFont>
#include <QString>

namespace bc {

// A rectangle in page points: x and y of its bottom-left corner, then its size.
struct PdfRect {
    qreal x = 0;
    qreal y = 0;
    qreal width = 0;
    qreal height = 0;
    bool operator==(const PdfRect&) const = default;
};

struct PdfFont {
    qreal size = 10;
    QFont::Weight weight = QFont::Normal; // Normal, Medium, DemiBold or Bold
    bool monospaced = false;
    bool operator==(const PdfFont&) const = default;
};

enum class PdfAlign { left, right };

class PdfCanvas {
public:
    virtual ~PdfCanvas() = default;

    virtual void beginPage() = 0;
    virtual void fillRect(const PdfRect& rect, const QColor& color) = 0;
    virtual void fillRoundedRect(const PdfRect& rect, qreal radius, const QColor& color) = 0;
    virtual void strokeLine(qreal x1, qreal y1, qreal x2, qreal y2, qreal width, const QColor& color) = 0;
    // One line of text: its top at `top`, laid out in `width` points from x; only the first line
    // that the text breaks into shows (what follows a line break or wraps is not drawn).
    virtual void text(const QString& text, const PdfFont& font, const QColor& color, qreal x, qreal top, qreal width,
        PdfAlign align = PdfAlign::left) = 0;
    virtual void endPage() = 0;
};

} // namespace bc
