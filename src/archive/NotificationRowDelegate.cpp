#include "archive/NotificationRowDelegate.h"

#include "archive/DateFormats.h"
#include "archive/ArchiveIcons.h"
#include "archive/ArchiveListAdapter.h"
#include "archive/ViewStyle.h"
#include "platform/L10n.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace bc {

namespace {

qreal P(qreal v) { return ViewStyle::px(v); }

constexpr qreal kOuterH = 8;   // row padding left and right inside the list
constexpr qreal kGap = 2;      // half of the 4 pt spacing between entries
constexpr qreal kPadV = 6;
constexpr qreal kPadH = 10;
constexpr qreal kIcon = 36;
constexpr qreal kSpacing = 10;
constexpr qreal kCheck = 24;

struct WrappedText {
    QStringList lines;
};

// Lays the text out in at most maxLines lines of the width; the last line is elided when cut.
QStringList wrap(const QString& raw, const QFont& font, qreal width, int maxLines)
{
    QString text = raw;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QStringList out;
    if (text.isEmpty() || width <= 1)
        return out;
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    int consumed = 0;
    while (out.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        QString part = text.mid(line.textStart(), line.textLength());
        consumed = line.textStart() + line.textLength();
        out << part;
    }
    layout.endLayout();
    if (consumed < text.size() && !out.isEmpty()) {
        const QFontMetricsF fm(font);
        QString last = out.last();
        last.remove(QChar::LineSeparator);
        const QString rest = text.mid(consumed).replace(QChar::LineSeparator, QLatin1Char(' '));
        out.last() = fm.elidedText(last.trimmed() + QLatin1Char(' ') + rest, Qt::ElideRight, width);
    }
    for (QString& l : out)
        l.remove(QChar::LineSeparator);
    return out;
}

void fillRounded(QPainter& p, const QRectF& r, qreal radius, const QColor& c)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, c);
}

} // namespace

NotificationRowDelegate::NotificationRowDelegate(ArchiveListAdapter& adapter, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_adapter(adapter)
    , m_appFont(ViewStyle::font(11, QFont::DemiBold))
    , m_timeFont(ViewStyle::monoDigitFont(10))
    , m_revealFont(ViewStyle::font(10))
    , m_titleFont(ViewStyle::font(13, QFont::Medium))
    , m_bodyFont(ViewStyle::font(12))
    , m_headerTitleFont(ViewStyle::font(11, QFont::DemiBold))
    , m_badgeFont(ViewStyle::monoDigitFont(10))
    , m_selectFont(ViewStyle::font(10))
    , m_loadOlderFont(ViewStyle::font(12))
{
}

qreal NotificationRowDelegate::textColumnWidth(int itemWidth) const
{
    qreal w = itemWidth - 2 * P(kOuterH) - 2 * P(kPadH) - P(kIcon) - P(kSpacing);
    if (m_adapter.selectionMode())
        w -= P(kCheck) + P(kSpacing);
    return std::max<qreal>(20, w);
}

QRectF NotificationRowDelegate::cardRect(const QRect& itemRect) const
{
    return QRectF(itemRect).adjusted(P(kOuterH), P(kGap), -P(kOuterH), -P(kGap));
}

int NotificationRowDelegate::headerHeight() const
{
    const QFontMetricsF fm(m_headerTitleFont);
    return qCeil(P(8) + std::max<qreal>(P(18), fm.height() + P(4)) + P(4));
}

int NotificationRowDelegate::rowHeight(const ArchiveViewItem& e, int width) const
{
    const CapturedNotification& n = e.notif;
    const QFontMetricsF app(m_appFont);
    qreal h = app.height();
    if (m_adapter.isMasked(n)) {
        h += P(2) + P(2) + P(12) + P(4) + P(10);
    } else {
        const qreal tw = textColumnWidth(width);
        if (!n.title.isEmpty())
            h += P(2) + wrap(n.title, m_titleFont, tw, 2).size() * QFontMetricsF(m_titleFont).lineSpacing();
        if (!n.body.isEmpty())
            h += P(2) + wrap(n.body, m_bodyFont, tw, 3).size() * QFontMetricsF(m_bodyFont).lineSpacing();
    }
    h = std::max(h, P(kIcon));
    return qCeil(h + 2 * P(kPadV) + 2 * P(kGap));
}

QSize NotificationRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ArchiveViewItem& e = m_adapter.entry(index.row());
    const int width = option.rect.width() > 0 ? option.rect.width() : 600;
    switch (e.kind) {
    case ArchiveViewItem::Kind::Header:
        return { width, headerHeight() };
    case ArchiveViewItem::Kind::LoadOlder: {
        const QFontMetricsF fm(m_loadOlderFont);
        return { width, qCeil(P(4) + P(8) + fm.height() + P(16) + P(8)) };
    }
    case ArchiveViewItem::Kind::Row:
        break;
    }
    return { width, rowHeight(e, width) };
}

void NotificationRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ArchiveViewItem& e = m_adapter.entry(index.row());
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QPalette& pal = option.palette;
    switch (e.kind) {
    case ArchiveViewItem::Kind::Header:
        paintHeader(p, option.rect, e, pal);
        break;
    case ArchiveViewItem::Kind::LoadOlder:
        paintLoadOlder(p, option.rect, pal, m_adapter.hoveredRow() == index.row());
        break;
    case ArchiveViewItem::Kind::Row:
        paintRow(p, option.rect, e, pal, index.row());
        break;
    }
    p.restore();
}

void NotificationRowDelegate::paintRow(QPainter& p, const QRect& rect, const ArchiveViewItem& e, const QPalette& pal, int row) const
{
    const CapturedNotification& n = e.notif;
    const bool selecting = m_adapter.selectionMode();
    const bool focused = m_adapter.isFocused(n.id);
    const bool selected = m_adapter.isSelected(n.id);
    const bool hovered = m_adapter.hoveredRow() == row;
    const bool masked = m_adapter.isMasked(n);
    const QColor accent = ViewStyle::accent(pal);
    const QColor secondary = ViewStyle::secondary(pal);
    const QColor primary = pal.color(QPalette::WindowText);

    // Card
    const QRectF card = cardRect(rect);
    QColor bg;
    QColor border = Qt::transparent;
    qreal borderWidth = 1;
    if (focused) {
        bg = ViewStyle::withAlpha(accent, 0.13);
        border = ViewStyle::withAlpha(accent, 0.55);
        borderWidth = 1.5;
    } else if (selected) {
        bg = ViewStyle::withAlpha(accent, 0.08);
        border = ViewStyle::withAlpha(accent, 0.25);
    } else if (hovered) {
        bg = ViewStyle::controlBackground(pal);
    } else {
        bg = ViewStyle::withAlpha(ViewStyle::controlBackground(pal), 0.5);
    }
    const qreal radius = P(8);
    fillRounded(p, card, radius, bg);
    if (border.alpha() > 0) {
        QPainterPath path;
        const qreal inset = borderWidth / 2.0;
        path.addRoundedRect(card.adjusted(inset, inset, -inset, -inset), radius, radius);
        p.setPen(QPen(border, borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    } else if (!ViewStyle::isDark(pal)) {
        // A hairline keeps light cards apart from the window background.
        QPainterPath path;
        path.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        p.setPen(QPen(ViewStyle::withAlpha(primary, 0.06), 1));
        p.drawPath(path);
    }

    qreal x = card.left() + P(kPadH);
    const qreal top = card.top() + P(kPadV);

    // Checkbox
    if (selecting) {
        const QRectF box(x, top + P(8), P(kCheck), P(18));
        if (selected)
            ViewStyle::drawSymbol(p, box, QStringLiteral("checkmark.circle.fill"), accent);
        else {
            p.setPen(QPen(ViewStyle::tertiary(pal), 1.5));
            p.setBrush(Qt::NoBrush);
            const qreal d = P(16);
            p.drawEllipse(QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d));
        }
        x += P(kCheck) + P(kSpacing);
    }

    // Icon and badges
    const QRectF iconRect(x, top, P(kIcon), P(kIcon));
    ArchiveIcons::paint(p, iconRect, n.appBundleId, n.appName, P(8));
    auto badge = [&](const QPointF& center, const QString& symbol, qreal glyph, const QColor& fill) {
        const qreal d = glyph + P(6);
        const QRectF circle(center.x() - d / 2, center.y() - d / 2, d, d);
        p.setPen(QPen(pal.color(QPalette::Base), 1));
        p.setBrush(fill);
        p.drawEllipse(circle);
        ViewStyle::drawSymbol(p, circle.adjusted(P(3), P(3), -P(3), -P(3)), symbol, Qt::white);
    };
    if (masked)
        badge(QPointF(iconRect.right() + P(4) - P(7.5), iconRect.bottom() + P(4) - P(7.5)), QStringLiteral("lock.fill"), P(9),
            ViewStyle::withAlpha(ViewStyle::isDark(pal) ? QColor(140, 140, 145) : QColor(110, 110, 115), 0.9));
    if (n.pinned)
        badge(QPointF(iconRect.right() + P(4) - P(7), iconRect.top() - P(4) + P(7)), QStringLiteral("pin.fill"), P(8), accent);

    // Text column
    const qreal tx = iconRect.right() + P(kSpacing);
    const qreal tw = card.right() - P(kPadH) - tx;
    const QFontMetricsF appFm(m_appFont);
    qreal y = top;
    // Header line: app name, then time or the reveal hint at the trailing edge.
    QString trailing;
    QFont trailingFont;
    QColor trailingColor;
    if (masked) {
        trailing = L10n::text("row.clickToReveal");
        trailingFont = m_revealFont;
        trailingColor = ViewStyle::withAlpha(secondary, 0.6);
    } else {
        trailing = e.showDate ? DateFormats::dateTime(n.timestamp) : DateFormats::time(n.timestamp);
        trailingFont = m_timeFont;
        trailingColor = ViewStyle::withAlpha(secondary, 0.7);
    }
    const QFontMetricsF trFm(trailingFont);
    qreal trailingWidth = trFm.horizontalAdvance(trailing);
    const qreal eyeW = masked ? P(12) : 0;
    const qreal baseline = y + appFm.ascent();
    p.setFont(trailingFont);
    p.setPen(trailingColor);
    const qreal trX = tx + tw - trailingWidth;
    p.drawText(QPointF(trX, baseline), trailing);
    if (masked)
        ViewStyle::drawSymbol(p, QRectF(trX - eyeW - P(3), baseline - trFm.ascent(), eyeW, trFm.ascent() + P(1)),
            QStringLiteral("eye"), trailingColor);
    p.setFont(m_appFont);
    p.setPen(secondary);
    const qreal appW = tw - trailingWidth - eyeW - P(10);
    p.drawText(QPointF(tx, baseline), appFm.elidedText(n.appName, Qt::ElideRight, std::max<qreal>(0, appW)));
    y += appFm.height();

    if (masked) {
        y += P(2) + P(2);
        fillRounded(p, QRectF(tx, y, std::min(P(160), tw), P(12)), P(3), ViewStyle::withAlpha(secondary, 0.2));
        y += P(12) + P(4);
        fillRounded(p, QRectF(tx, y, std::min(P(220), tw), P(10)), P(3), ViewStyle::withAlpha(secondary, 0.13));
        return;
    }
    if (!n.title.isEmpty()) {
        y += P(2);
        const QFontMetricsF fm(m_titleFont);
        p.setFont(m_titleFont);
        p.setPen(primary);
        for (const QString& line : wrap(n.title, m_titleFont, tw, 2)) {
            p.drawText(QPointF(tx, y + fm.ascent()), line);
            y += fm.lineSpacing();
        }
    }
    if (!n.body.isEmpty()) {
        y += P(2);
        const QFontMetricsF fm(m_bodyFont);
        p.setFont(m_bodyFont);
        p.setPen(secondary);
        for (const QString& line : wrap(n.body, m_bodyFont, tw, 3)) {
            p.drawText(QPointF(tx, y + fm.ascent()), line);
            y += fm.lineSpacing();
        }
    }
}

QRectF NotificationRowDelegate::headerSelectButtonRect(const QRect& itemRect, const ArchiveViewItem& header) const
{
    if (!m_adapter.selectionMode())
        return {};
    const int selected = m_adapter.selectedCountOf(header);
    const QString text = L10n::text(selected == header.count ? "selection.deselectAll" : "selection.selectAll");
    const QFontMetricsF fm(m_selectFont);
    const qreal w = fm.horizontalAdvance(text) + P(4);
    const qreal right = itemRect.right() + 1 - P(10) - P(4);
    const qreal cy = itemRect.top() + P(8) + (itemRect.height() - P(12)) / 2.0;
    return QRectF(right - w + P(4), cy - fm.height() / 2.0 - P(2), w, fm.height() + P(4));
}

void NotificationRowDelegate::paintHeader(QPainter& p, const QRect& rect, const ArchiveViewItem& e, const QPalette& pal) const
{
    p.fillRect(rect, ViewStyle::windowBackground(pal));
    const QColor secondary = ViewStyle::secondary(pal);
    const qreal left = rect.left() + P(10);
    qreal right = rect.right() + 1 - P(10);
    const qreal cy = rect.top() + P(8) + (rect.height() - P(12)) / 2.0;

    if (m_adapter.selectionMode()) {
        const QRectF b = headerSelectButtonRect(rect, e);
        const int selected = m_adapter.selectedCountOf(e);
        p.setFont(m_selectFont);
        p.setPen(ViewStyle::accent(pal));
        p.drawText(b, Qt::AlignCenter, L10n::text(selected == e.count ? "selection.deselectAll" : "selection.selectAll"));
        right = b.left() - P(6) - P(4);
    }

    qreal x = left;
    ViewStyle::drawSymbol(p, QRectF(x, cy - P(5), P(12), P(10)),
        e.collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"), secondary);
    x += P(12) + P(6);
    if (e.hasIcon) {
        ArchiveIcons::paint(p, QRectF(x, cy - P(9), P(18), P(18)), e.bundleId, e.appName, P(4));
        x += P(18) + P(6);
    }

    // Count badge at the trailing edge.
    const QString countText = QLocale().toString(e.count);
    const QFontMetricsF bfm(m_badgeFont);
    const qreal bw = bfm.horizontalAdvance(countText) + P(12);
    const qreal bh = bfm.height() + P(4);
    const QRectF badge(right - bw, cy - bh / 2.0, bw, bh);
    fillRounded(p, badge, P(4), ViewStyle::withAlpha(secondary, 0.15));
    p.setFont(m_badgeFont);
    p.setPen(secondary);
    p.drawText(badge, Qt::AlignCenter, countText);

    const QFontMetricsF tfm(m_headerTitleFont);
    p.setFont(m_headerTitleFont);
    p.setPen(pal.color(QPalette::WindowText));
    const qreal tw = badge.left() - P(6) - x;
    p.drawText(QRectF(x, cy - tfm.height() / 2.0, std::max<qreal>(0, tw), tfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
        tfm.elidedText(e.title, Qt::ElideRight, std::max<qreal>(0, tw)));
}

QRectF NotificationRowDelegate::loadOlderButtonRect(const QRect& itemRect) const
{
    return QRectF(itemRect).adjusted(P(16), P(4) + P(8), -P(16), -P(8));
}

void NotificationRowDelegate::paintLoadOlder(QPainter& p, const QRect& rect, const QPalette& pal, bool hovered) const
{
    const QColor accent = ViewStyle::accent(pal);
    p.setPen(QPen(ViewStyle::withAlpha(pal.color(QPalette::WindowText), 0.12), 1));
    p.drawLine(QPointF(rect.left() + P(16), rect.top() + 0.5), QPointF(rect.right() - P(16), rect.top() + 0.5));
    const QRectF button = loadOlderButtonRect(rect);
    fillRounded(p, button, P(8), ViewStyle::withAlpha(accent, hovered ? 0.12 : 0.06));
    const QString text = L10n::text("toolbar.loadOlder");
    const QFontMetricsF fm(m_loadOlderFont);
    const qreal iconW = P(13);
    const qreal total = iconW + P(6) + fm.horizontalAdvance(text);
    const qreal x = button.center().x() - total / 2.0;
    ViewStyle::drawSymbol(p, QRectF(x, button.center().y() - iconW / 2, iconW, iconW), QStringLiteral("clock.arrow.circlepath"), accent);
    p.setFont(m_loadOlderFont);
    p.setPen(accent);
    p.drawText(QRectF(x + iconW + P(6), button.top(), fm.horizontalAdvance(text) + 2, button.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

} // namespace bc
