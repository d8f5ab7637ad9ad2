/*
 * Paints an app's placeholder icon: a rounded box filled with one of six colours chosen by the sum
 * of the name's UTF-16 code units, with up to two uppercase initials in bold white on top.
 */
#include "archive/ArchiveIcons.h"
#include <QPainter>
#include <QPainterPath>
namespace bc::ArchiveIcons {
void paint(QPainter& p, const QRectF& box, const QString& bundleId, const QString& appName, qreal radius)
{
    Q_UNUSED(bundleId);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    uint sum = 0;
    for (QChar c : appName)
        sum += c.unicode();
    static const QColor colors[] = { QColor(0x5B, 0x8D, 0xEF), QColor(0x34, 0xC7, 0x59), QColor(0xFF, 0x95, 0x00),
        QColor(0xAF, 0x52, 0xDE), QColor(0xFF, 0x3B, 0x30), QColor(0x5A, 0xC8, 0xFA) };
    // For the name "Ab", 65 + 98 = 163, and 163 % 6 = 1 picks the second colour.
    p.fillPath(path, colors[sum % 6]);
    QStringList words = appName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString initials;
    for (int i = 0; i < words.size() && i < 2; ++i)
        initials += words[i].left(1).toUpper();
    QFont f = p.font();
    // The letters are 40% of the box height but never under 6 px: a 40 px box gives 16 px, a 10 px
    // box gives 6 px.
    f.setPixelSize(std::max(6, int(box.height() * 0.4)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, initials);
}
void request(const QString&, const QString&, QObject*, std::function<void()>) { }
} // namespace bc::ArchiveIcons
