#include "ui/ArchiveIcons.h"

#include "ui/AppIconResolver.h"
#include "ui/AppIconView.h"
#include "ui/CachedDrawing.h"

#include <QPainter>
#include <QPainterPath>

namespace bc::ArchiveIcons {

void paint(QPainter& p, const QRectF& box, const QString& bundleId, const QString& appName, qreal radius)
{
    AppIconResolver& resolver = AppIconResolver::shared();
    const QString key = AppIconResolver::cacheKey(bundleId, appName);
    const std::optional<QImage> icon = resolver.cachedIcon(key);
    if (!icon && !resolver.isInFlight(key))
        resolver.icon(bundleId, appName, [](const QImage&) { });
    const bool hasIcon = icon && !icon->isNull();
    // The icon (an image of its own) or the placeholder (the colour and initials of the app's name
    // in the painter's font) clipped to the square.
    const QString look = hasIcon
        ? QStringLiteral("icon %1 %2").arg(icon->cacheKey()).arg(radius)
        : QStringLiteral("placeholder %1 %2 %3 ")
              .arg(radius)
              .arg(AppIconView::placeholderColor(appName).rgba())
              .arg(p.font().key())
            + AppIconView::initials(appName);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    ui::drawCached(p, box, look, [&](QPainter& ip, const QRectF& square) {
        QPainterPath clip;
        clip.addRoundedRect(square, radius, radius);
        ip.setClipPath(clip, Qt::IntersectClip);
        if (hasIcon) {
            AppIconView::paintIcon(ip, square, *icon, appName);
        } else {
            // The placeholder is laid out for the resolver's 36-point square; scale it to the box.
            const qreal side = AppIconResolver::kIconSize;
            ip.translate(square.topLeft());
            ip.scale(square.width() / side, square.height() / side);
            AppIconView::paintPlaceholder(ip, QRectF(0, 0, side, side), appName);
        }
    });
    p.restore();
}

} // namespace bc::ArchiveIcons
