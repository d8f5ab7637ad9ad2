#pragma once
// App icons as the painted views need them: a paint call that draws the known icon (or the
// initials placeholder while none is known) and a request that calls back once it arrives.
#include <QObject>
#include <QRectF>
#include <QString>
#include <functional>
class QPainter;
namespace bc::ArchiveIcons {
void paint(QPainter& p, const QRectF& box, const QString& bundleId, const QString& appName, qreal radius);
// Starts the lookup when none ran yet; calls done on ctx's thread when the icon is known.
void request(const QString& bundleId, const QString& appName, QObject* ctx, std::function<void()> done);
} // namespace bc::ArchiveIcons
