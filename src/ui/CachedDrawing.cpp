#include "ui/CachedDrawing.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QTransform>
#include <QtMath>

namespace bc::ui {

namespace {

constexpr qreal kLargest = 4096; // device pixels a side

// The uniform scale of a transform that only scales and moves, 0 for any other.
qreal plainScale(const QTransform& t)
{
    return t.type() <= QTransform::TxScale && t.m11() > 0 && t.m11() == t.m22() ? t.m11() : 0;
}

} // namespace

void drawCached(QPainter& p, const QRectF& rect, const QString& look,
    const std::function<void(QPainter&, const QRectF&)>& draw)
{
    const QTransform toDevice = p.deviceTransform();
    const qreal scale = plainScale(toDevice);
    const QSizeF size = rect.size() * scale;
    // Where the copy lands: the painter without its own transformation still scales by the
    // device's pixel ratio and moves to where the widget lies on the device.
    p.save();
    p.resetTransform();
    const QTransform base = p.deviceTransform();
    p.restore();
    const qreal ratio = plainScale(base);
    if (scale == 0 || ratio == 0 || size.isEmpty() || size.width() > kLargest || size.height() > kLargest) {
        p.save();
        draw(p, rect);
        p.restore();
        return;
    }
    const QPointF at = toDevice.map(rect.topLeft());
    const QPoint whole(qFloor(at.x()), qFloor(at.y()));
    const QPointF within = at - QPointF(whole);
    const auto sixtyFourths = [](qreal v) { return QString::number(qRound(v * 64)); };
    const QString key = QLatin1String("bc.drawing ") + look + QLatin1Char(' ') + sixtyFourths(size.width()) + QLatin1Char(' ')
        + sixtyFourths(size.height()) + QLatin1Char(' ') + sixtyFourths(within.x()) + QLatin1Char(' ')
        + sixtyFourths(within.y()) + QLatin1Char(' ') + sixtyFourths(scale) + QLatin1Char(' ') + sixtyFourths(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        QImage image(qCeil(within.x() + size.width()), qCeil(within.y() + size.height()), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter ip(&image);
        ip.setRenderHints(p.renderHints());
        ip.setFont(p.font());
        ip.setPen(p.pen());
        ip.setBrush(p.brush());
        ip.translate(within);
        ip.scale(scale, scale);
        draw(ip, QRectF(QPointF(0, 0), rect.size()));
        ip.end();
        pixmap = QPixmap::fromImage(std::move(image));
        // Set once, before the cache shares the pixmap: setting it on a shared pixmap copies it.
        pixmap.setDevicePixelRatio(ratio);
        QPixmapCache::insert(key, pixmap);
    }
    p.save();
    p.resetTransform();
    p.drawPixmap((QPointF(whole) - QPointF(base.dx(), base.dy())) / ratio, pixmap);
    p.restore();
}

} // namespace bc::ui
