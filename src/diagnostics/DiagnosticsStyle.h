#pragma once
// Colours, glyphs and fonts shared by every view of the diagnostics window: a colour from a
// six-digit hexadecimal text, the window's five-colour palette, the colour of each log category,
// the glyph and colour of each log level, and the monospaced fonts.

#include "store/DiagnosticEntry.h"
#include "ui/Style.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QStringView>

class QPainter;
class QRectF;

namespace bc {

class DiagnosticsStyle {
public:
    // The palette's texts (the status palette of ui/Style.h).
    static constexpr const char* lightBlue = ui::palette::lightBlue;
    static constexpr const char* lightGreen = ui::palette::lightGreen;
    static constexpr const char* orange = ui::palette::orange;
    static constexpr const char* lightPurple = ui::palette::lightPurple;
    static constexpr const char* blueGrey = ui::palette::blueGrey;

    // A colour from hexadecimal text (ui::hexColor).
    static QColor color(QStringView hex) { return ui::hexColor(hex); }
    static QColor color(const char* hex) { return color(QString::fromLatin1(hex)); }
    // The same at an opacity.
    static QColor color(const char* hex, qreal opacity);

    static QColor categoryColor(DiagnosticEntry::Category category);
    // "·", "●", "◆", "▶".
    static QString levelGlyph(DiagnosticEntry::Level level);
    // The palette colour of a level; info is the secondary label colour of the appearance.
    static QColor levelColor(DiagnosticEntry::Level level);

    // A rounded rectangle filled with the colour at fillOpacity and outlined (1 wide, inside the
    // rectangle) at strokeOpacity; a negative opacity leaves that part out.
    static void paintCard(QPainter& p, const QRectF& rect, const QColor& color, qreal fillOpacity, qreal strokeOpacity,
        qreal radius);
    // The colour at an opacity (multiplied with its own).
    static QColor withOpacity(QColor c, qreal opacity) { return ui::withOpacity(c, opacity); }

    // Symbols::pixmap() kept for reuse: the window repaints its symbols often (the countdown,
    // the pulse, every log update) and drawing one anew each time costs more than the rest.
    static QPixmap symbol(const QString& name, int px, const QColor& color);

    // The monospaced face (digits and colon of one width) at a size in device-independent pixels.
    static QFont mono(qreal size, QFont::Weight weight = QFont::Normal);
};

} // namespace bc
