/*
 * Scales design-point sizes by the application font, builds fonts and palette-based colours, and
 * draws named symbols in one colour. tinted does the work for symbols: it renders the icon from
 * Symbols at device size, recolours it and keeps the result in QPixmapCache. drawSymbol and
 * tintedIcon both go through tinted. The scale factor is computed once per process on first use,
 * so later changes to the application font leave it unchanged.
 */
#include "ui/ViewStyle.h"

#include "platform/Symbols.h"
#include "ui/Style.h"

#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QPainter>
#include <QPixmapCache>

namespace bc {

namespace {

qreal scale()
{
    // Computed on the first call and kept for the process. For example, a 16 px font gives 16/13 ≈
    // 1.23, a 26 px font is capped at 1.6, and an 8 px font is raised to 0.9.
    static const qreal s = [] {
        const int px = QFontInfo(QApplication::font()).pixelSize();
        // A pixel size of zero or below falls back to a factor of 1.
        return px > 0 ? std::clamp(px / 13.0, 0.9, 1.6) : 1.0;
    }();
    return s;
}

} // namespace

qreal ViewStyle::px(qreal designPoints) { return designPoints * scale(); }

QFont ViewStyle::font(qreal designSize, QFont::Weight weight)
{
    QFont f = QApplication::font();
    // The scaled size is rounded and held at 8 px or more, so a design size of 6 at scale 1.0
    // gives 8.
    f.setPixelSize(std::max(8, qRound(designSize * scale())));
    f.setWeight(weight);
    return f;
}

QFont ViewStyle::monoDigitFont(qreal designSize, QFont::Weight weight)
{
    // The desktop's sans fonts draw digits of one width already.
    return font(designSize, weight);
}

QColor ViewStyle::accent(const QPalette& pal) { return pal.color(QPalette::Highlight); }

QColor ViewStyle::secondary(const QPalette& pal)
{
    QColor c = pal.color(QPalette::WindowText);
    // Secondary text is the window text colour at half opacity, slightly stronger (0.55) on a dark
    // window.
    c.setAlphaF(isDark(pal) ? 0.55 : 0.5);
    return c;
}

QColor ViewStyle::tertiary(const QPalette& pal)
{
    QColor c = pal.color(QPalette::WindowText);
    c.setAlphaF(0.26);
    return c;
}

QColor ViewStyle::controlBackground(const QPalette& pal) { return pal.color(QPalette::Base); }
QColor ViewStyle::windowBackground(const QPalette& pal) { return pal.color(QPalette::Window); }
QColor ViewStyle::destructive(const QPalette& pal) { return isDark(pal) ? QColor(255, 105, 97) : QColor(215, 48, 39); }
QColor ViewStyle::orange() { return QColor(255, 149, 0); }

QColor ViewStyle::withAlpha(QColor c, qreal opacity) { return ui::withOpacity(c, opacity); }

// Dark means the window colour's lightness is below the middle of 0–255, so 127 is dark and 128 is
// light.
bool ViewStyle::isDark(const QPalette& pal) { return pal.color(QPalette::Window).lightness() < 128; }

QFrame* ViewStyle::divider(QWidget* parent)
{
    // The parent owns the frame. The line takes the widget's own text colour at 12% opacity, and
    // the fixed height keeps layouts from stretching it.
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette pal = line->palette();
    pal.setColor(QPalette::WindowText, withAlpha(pal.color(QPalette::WindowText), 0.12));
    line->setPalette(pal);
    line->setFixedHeight(1);
    return line;
}

QIcon ViewStyle::symbol(const QString& name) { return Symbols::icon(name); }

QPixmap ViewStyle::tinted(const QString& name, int size, const QColor& color, qreal dpr)
{
    // The key holds every input that changes the pixels: the name, the size, the colour as ARGB
    // (so alpha counts) and dpr. A change in any one of them renders a new pixmap.
    const QString key = QStringLiteral("bcsym:%1:%2:%3:%4").arg(name).arg(size).arg(color.rgba()).arg(dpr);
    QPixmap out;
    if (QPixmapCache::find(key, &out))
        return out;
    // Works in device pixels. Size 16 at dpr 2 gives a 32×32 pixmap, which is marked with dpr 2
    // below so it paints as 16 logical pixels.
    const int devSize = qRound(size * dpr);
    QPixmap src = symbol(name).pixmap(QSize(devSize, devSize));
    out = QPixmap(devSize, devSize);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        if (!src.isNull()) {
            p.drawPixmap(QRect(0, 0, devSize, devSize), src);
            // SourceIn keeps the icon's alpha and replaces its colour with color, giving a
            // one-colour silhouette.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(out.rect(), color);
        } else {
            // No theme icon: a small filled dot keeps the layout readable.
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            // The dot fills the middle 40% of the square; for 32 device pixels that is a 12.8-wide
            // circle starting at 9.6.
            p.drawEllipse(QRectF(devSize * 0.3, devSize * 0.3, devSize * 0.4, devSize * 0.4));
        }
    }
    out.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, out);
    return out;
}

void ViewStyle::drawSymbol(QPainter& p, const QRectF& box, const QString& name, const QColor& color)
{
    // The symbol is the largest square that fits the box, centred in it. An empty or inverted box
    // draws nothing.
    const int size = qRound(std::min(box.width(), box.height()));
    if (size <= 0)
        return;
    // Uses the painted device's ratio so the cached pixmap matches its pixels, and falls back to 1
    // when there is no device.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = tinted(name, size, color, dpr);
    const QPointF topLeft(box.center().x() - size / 2.0, box.center().y() - size / 2.0);
    p.drawPixmap(topLeft, pm);
}

QIcon ViewStyle::tintedIcon(const QString& name, const QColor& color, int size)
{
    QIcon icon;
    // The icon gets both a 1x and a 2x pixmap, so Qt can choose the sharper one on high-density
    // screens.
    icon.addPixmap(tinted(name, size, color, 1.0));
    icon.addPixmap(tinted(name, size, color, 2.0));
    return icon;
}

} // namespace bc
