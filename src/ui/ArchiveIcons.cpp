#include "ui/ArchiveIcons.h"

#include "ui/AppIconResolver.h"
#include "ui/AppIconView.h"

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
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    p.setClipPath(clip, Qt::IntersectClip);
    if (icon && !icon->isNull()) {
        AppIconView::paintIcon(p, box, *icon, appName);
    } else {
        // The placeholder is laid out for the resolver's 36-point square; scale it to the box.
        const qreal side = AppIconResolver::kIconSize;
        p.translate(box.topLeft());
        p.scale(box.width() / side, box.height() / side);
        AppIconView::paintPlaceholder(p, QRectF(0, 0, side, side), appName);
    }
    p.restore();
}

} // namespace bc::ArchiveIcons
