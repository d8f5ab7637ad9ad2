#pragma once
// Drawings that many rows repeat (a card's rounded outline, an icon clipped to a rounded square)
// are rasterised once per size, look, scale, place within a device pixel and device pixel
// ratio, and copied pixel for pixel after. Copying an image is a fraction of what rasterising
// antialiased outlines and clips costs, and the raster engine hands such outlines to worker
// threads it then waits for.

#include <QRectF>
#include <QString>
#include <functional>

class QPainter;

namespace bc::ui {

// Draws `draw` (given a painter and the rectangle to fill, which starts at the origin when the
// drawing is cached; what it draws outside that rectangle is cut off) as a cached image at
// `rect`, with the painter's render hints, font, pen and brush. `look` names everything the
// drawing depends on besides the rectangle's size (the font too, where it draws text). Painters
// that rotate or shear, and drawings larger than a screen, are drawn directly.
void drawCached(QPainter& p, const QRectF& rect, const QString& look,
    const std::function<void(QPainter&, const QRectF&)>& draw);

} // namespace bc::ui
