#include "diagnostics/DiagnosticsStyle.h"

#include "platform/Symbols.h"
#include "ui/MonoFont.h"
#include "ui/Ui.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace bc {

QColor DiagnosticsStyle::color(QStringView hex)
{
    qsizetype begin = 0;
    qsizetype end = hex.size();
    while (begin < end && !hex.at(begin).isLetterOrNumber())
        ++begin;
    while (end > begin && !hex.at(end - 1).isLetterOrNumber())
        --end;
    // Reads hexadecimal digits from the start and stops at the first other character, as a
    // scanner does; a number too large for 64 bits stays at the largest one.
    quint64 value = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = hex.at(i).unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        value = value > (~quint64(0) >> 4) ? ~quint64(0) : (value << 4) | quint64(digit);
    }
    return QColor::fromRgb(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

QColor DiagnosticsStyle::color(const char* hex, qreal opacity) { return withOpacity(color(hex), opacity); }

QColor DiagnosticsStyle::categoryColor(DiagnosticEntry::Category category)
{
    switch (category) {
    case DiagnosticEntry::Category::ax:
        return color(lightBlue);
    case DiagnosticEntry::Category::usernoted:
        return color(lightGreen);
    case DiagnosticEntry::Category::legacy:
        return color(orange);
    case DiagnosticEntry::Category::cofra:
        return color(lightPurple);
    case DiagnosticEntry::Category::system:
        return color(blueGrey);
    }
    return color(blueGrey);
}

QString DiagnosticsStyle::levelGlyph(DiagnosticEntry::Level level)
{
    switch (level) {
    case DiagnosticEntry::Level::info:
        return QStringLiteral("\u00B7");
    case DiagnosticEntry::Level::success:
        return QStringLiteral("\u25CF");
    case DiagnosticEntry::Level::warning:
        return QStringLiteral("\u25C6");
    case DiagnosticEntry::Level::activity:
        return QStringLiteral("\u25B6");
    }
    return {};
}

QColor DiagnosticsStyle::levelColor(DiagnosticEntry::Level level)
{
    switch (level) {
    case DiagnosticEntry::Level::info:
        return ui::color(ui::Tint::secondary);
    case DiagnosticEntry::Level::success:
        return color(lightGreen);
    case DiagnosticEntry::Level::warning:
        return color(orange);
    case DiagnosticEntry::Level::activity:
        return color(lightBlue);
    }
    return ui::color(ui::Tint::secondary);
}

QColor DiagnosticsStyle::withOpacity(QColor c, qreal opacity)
{
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

void DiagnosticsStyle::paintCard(QPainter& p, const QRectF& rect, const QColor& color, qreal fillOpacity,
    qreal strokeOpacity, qreal radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    if (fillOpacity >= 0)
        p.fillPath(path, withOpacity(color, fillOpacity));
    if (strokeOpacity >= 0) {
        p.setPen(QPen(withOpacity(color, strokeOpacity), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    p.restore();
}

QPixmap DiagnosticsStyle::symbol(const QString& name, int px, const QColor& color)
{
    const QString key = QStringLiteral("diag:%1:%2:%3").arg(name).arg(px).arg(color.rgba(), 8, 16, QLatin1Char('0'));
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        pm = Symbols::pixmap(name, px, color);
        QPixmapCache::insert(key, pm);
    }
    return pm;
}

QFont DiagnosticsStyle::mono(qreal size, QFont::Weight weight)
{
    return ui::monoFont(size, weight);
}

} // namespace bc
