#pragma once
// App icons for the painted views (rows, headers, the preview): draws the icon the resolver has
// for the app, clipped to a rounded square, or the initials placeholder while none is known, and
// starts the lookup the first time an app is drawn. Views repaint on the resolver's
// iconResolved signal.

#include <QRectF>
#include <QString>

class QPainter;

namespace bc::ArchiveIcons {

void paint(QPainter& p, const QRectF& box, const QString& bundleId, const QString& appName, qreal radius);

} // namespace bc::ArchiveIcons
