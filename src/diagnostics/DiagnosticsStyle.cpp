/*
 * Implements the diagnostics colours, glyphs and drawing helpers. Categories and levels map to
 * palette colours and glyphs through switches, each followed by a fallback for values outside its
 * cases. paintCard() draws a rounded rectangle, inset by half a pixel, with an optional fill and
 * an optional outline. symbol() keeps rendered symbols in the process-wide QPixmapCache, keyed on
 * name, size and colour. mono() passes through to the shared monospaced font.
 */
#include "diagnostics/DiagnosticsStyle.h"

#include "platform/Symbols.h"
#include "ui/MonoFont.h"
#include "ui/Ui.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace bc {

QColor DiagnosticsStyle::color(const char* hex, qreal opacity) { return withOpacity(color(hex), opacity); }

QColor DiagnosticsStyle::categoryColor(DiagnosticEntry::Category category)
{
    switch (category) {
    case DiagnosticEntry::Category::ax:
        return color(lightBlue);
    case DiagnosticEntry::Category::usernoted:
        return color(lightGreen);
    case DiagnosticEntry::Category::legacy:
        return color(orange);
    case DiagnosticEntry::Category::cofra:
        return color(lightPurple);
    case DiagnosticEntry::Category::system:
        return color(blueGrey);
    }
    // Fallback for a category outside the cases.
    return color(blueGrey);
}

QString DiagnosticsStyle::levelGlyph(DiagnosticEntry::Level level)
{
    switch (level) {
    case DiagnosticEntry::Level::info:
        return QStringLiteral("\u00B7");
    case DiagnosticEntry::Level::success:
        return QStringLiteral("\u25CF");
    case DiagnosticEntry::Level::warning:
        return QStringLiteral("\u25C6");
    case DiagnosticEntry::Level::activity:
        return QStringLiteral("\u25B6");
    }
    // A level outside the cases gets no glyph.
    return {};
}

QColor DiagnosticsStyle::levelColor(DiagnosticEntry::Level level)
{
    switch (level) {
    case DiagnosticEntry::Level::info:
        return ui::color(ui::Tint::secondary);
    case DiagnosticEntry::Level::success:
        return color(lightGreen);
    case DiagnosticEntry::Level::warning:
        return color(orange);
    case DiagnosticEntry::Level::activity:
        return color(lightBlue);
    }
    return ui::color(ui::Tint::secondary);
}

void DiagnosticsStyle::paintCard(QPainter& p, const QRectF& rect, const QColor& color, qreal fillOpacity,
    qreal strokeOpacity, qreal radius)
{
    // save() and restore() keep the antialiasing, pen and brush set here from reaching the
    // caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-wide outline, which is centred on the path, on whole pixels
    // inside the rectangle instead of half outside it.
    const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    // A negative opacity skips the fill; the focus ring of DiagActionButton relies on this to draw
    // only an outline.
    if (fillOpacity >= 0)
        p.fillPath(path, withOpacity(color, fillOpacity));
    if (strokeOpacity >= 0) {
        p.setPen(QPen(withOpacity(color, strokeOpacity), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    p.restore();
}

QPixmap DiagnosticsStyle::symbol(const QString& name, int px, const QColor& color)
{
    // The colour goes into the key as eight hex digits of ARGB, so each size and colour of a
    // symbol is cached on its own: name "x" at 11 px in opaque red gives "diag:x:11:ffff0000".
    const QString key = QStringLiteral("diag:%1:%2:%3").arg(name).arg(px).arg(color.rgba(), 8, 16, QLatin1Char('0'));
    QPixmap pm;
    // The cache may evict entries at any time; a miss renders the symbol again and stores it.
    if (!QPixmapCache::find(key, &pm)) {
        pm = Symbols::pixmap(name, px, color);
        QPixmapCache::insert(key, pm);
    }
    return pm;
}

QFont DiagnosticsStyle::mono(qreal size, QFont::Weight weight)
{
    return ui::monoFont(size, weight);
}

} // namespace bc
