#pragma once
// The painted views' part of the style (ui/Style.h): fonts, colours taken from a given palette,
// and tinted symbols, for the archive and diagnostics windows. Sizes are given as design points
// and scaled with the application font, so a larger desktop font makes the windows larger too.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QString>

class QFrame;
class QPainter;
class QRectF;
class QWidget;

namespace bc {

class ViewStyle {
public:
    // Application font at the given design size (13 = the body text of the desktop).
    static QFont font(qreal designSize, QFont::Weight weight = QFont::Normal);
    // Same, with digits of equal width (counts and times).
    static QFont monoDigitFont(qreal designSize, QFont::Weight weight = QFont::Normal);
    // Design points to device-independent pixels.
    static qreal px(qreal designPoints);

    static QColor accent(const QPalette& pal);
    static QColor secondary(const QPalette& pal);
    static QColor tertiary(const QPalette& pal);
    static QColor controlBackground(const QPalette& pal);
    static QColor windowBackground(const QPalette& pal);
    static QColor destructive(const QPalette& pal);
    static QColor orange();
    static QColor withAlpha(QColor c, qreal opacity);
    static bool isDark(const QPalette& pal);

    // A one-pixel horizontal line in a faint text colour, between the sections of a sheet.
    static QFrame* divider(QWidget* parent);

    // The symbol's icon for a name used by the window ("trash", "pin.fill", ...).
    static QIcon symbol(const QString& name);
    // The symbol drawn in one colour at a square size (device-independent pixels).
    static QPixmap tinted(const QString& name, int size, const QColor& color, qreal dpr = 1.0);
    static void drawSymbol(QPainter& p, const QRectF& box, const QString& name, const QColor& color);
    // A QIcon of the tinted symbol, for buttons and menu items.
    static QIcon tintedIcon(const QString& name, const QColor& color, int size = 16);
};

// Design points to whole device-independent pixels, for layout margins and fixed sizes.
inline int px(qreal designPoints) { return qRound(ViewStyle::px(designPoints)); }

} // namespace bc
