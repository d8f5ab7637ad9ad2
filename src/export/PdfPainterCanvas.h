#pragma once
// Draws the PDF report's pages with QPainter on a PDF writer set to 72 dots per inch, so one unit
// is one point. Texts use the Inter family in its four weights where it is installed (else the
// application's font) and a monospaced face for times; characters these lack (emoji, symbols) come
// from an outline font (Symbola) where it is installed, so that they are drawn and can be copied
// out of the document. Each text is laid out single-line in its width and only its first line is
// drawn.
//
// Notification texts are outside input: only the part before the first line break and a bounded
// prefix of it are laid out, bidirectional controls are dropped and other control characters
// are drawn as their visible pictures, so no text can reorder what the reader sees.

#include "export/PdfCanvas.h"

#include <QHash>
#include <QString>
#include <QStringList>

class QPainter;
class QPdfWriter;

namespace bc {

class PdfGlyphLog;

class PdfPainterCanvas final : public PdfCanvas {
public:
    PdfPainterCanvas(QPdfWriter& writer, QPainter& painter);

    void beginPage() override;
    void fillRect(const PdfRect& rect, const QColor& color) override;
    void fillRoundedRect(const PdfRect& rect, qreal radius, const QColor& color) override;
    void strokeLine(qreal x1, qreal y1, qreal x2, qreal y2, qreal width, const QColor& color) override;
    void text(const QString& text, const PdfFont& font, const QColor& color, qreal x, qreal top, qreal width,
        PdfAlign align) override;
    void endPage() override {}

    // Records every glyph drawn from now on, so the document's character maps can be completed.
    void logGlyphs(PdfGlyphLog* log) { m_glyphLog = log; }

    // The text as the report draws it: its first line, at most a few hundred characters of it,
    // bidirectional controls dropped and control characters made visible.
    static QString shownText(const QString& text);
    // The family of the report's texts: Inter when installed, else the application font's.
    static QString textFamily();
    // The outline families tried, in order, for characters the text's family lacks.
    static QStringList emojiFamilies();

private:
    const QFont& fontFor(const PdfFont& font, bool symbols);
    QRectF toPage(const PdfRect& rect) const;

    QPdfWriter& m_writer;
    QPainter& m_painter;
    bool m_begun = false;
    PdfGlyphLog* m_glyphLog = nullptr;
    QHash<quint64, QFont> m_fonts;
};

} // namespace bc
