/*
 * Sizes and paints the archive list's three kinds of entry (section headers, notification rows and
 * the load-older button), reading each entry and its hover, focus, selection and masking state
 * from the shared ArchiveListAdapter. A row's height comes from rowText at the layout width:
 * shownLines lays out only a prefix of the title and body, and heightFor turns the line counts
 * into pixels. Heights are kept in m_heights by notification id, together with the title and body
 * sizes and the layoutKey they were measured for. rowHeight answers sizeHint from that store, or
 * from a guess by text length, and measure replaces guesses with exact values. Painting goes paint
 * → paintRow → card, checkbox, icon, then the app line and the text lines.
 */
#include "archive/NotificationRowDelegate.h"

#include "archive/ArchiveListAdapter.h"
#include "platform/L10n.h"
#include "ui/ArchiveIcons.h"
#include "ui/CachedDrawing.h"
#include "ui/DateFormats.h"
#include "ui/OutsideText.h"
#include "ui/ViewStyle.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace bc {

namespace {

// Converts a design size in points to device pixels through ViewStyle, so every geometry constant
// below scales the same way.
qreal P(qreal v) { return ViewStyle::px(v); }

constexpr qreal kOuterH = 8;   // row padding left and right inside the list
constexpr qreal kGap = 2;      // half of the 4 pt spacing between entries
constexpr qreal kPadV = 6;
constexpr qreal kPadH = 10;
constexpr qreal kIcon = 36;
constexpr qreal kSpacing = 10;
constexpr qreal kCheck = 24;
// These match RowText's limits of two title lines and three body lines, and they also cap the
// guesses in rowHeight.
constexpr int kTitleLines = 2;
constexpr int kBodyLines = 3;
// No glyph the row fonts draw is narrower than this: lines of the width hold at most
// width / kNarrowestGlyph characters, and no more of a text is laid out.
constexpr qreal kNarrowestGlyph = 2;

// The text as at most maxLines lines of the width; the last line is elided when the text goes
// on. Only a prefix that can fill the lines is laid out: first one for glyphs half as wide as
// the font's average, and only when such glyphs were narrower still, one for the narrowest.
QStringList shownLines(const QString& raw, const QFont& font, qreal width, int maxLines)
{
    QStringList out;
    // A width of one pixel or less fits no glyph, and QTextLayout would otherwise make one line
    // per character.
    if (raw.isEmpty() || width <= 1)
        return out;
    const QFontMetricsF fm(font);
    // Example: a width of 300 gives 300 / 2 + 8 = 158 characters per line at the narrowest, and
    // with an average glyph of 6 the typical pass takes min(158, 600 / 6 + 8) = 108.
    const qsizetype perLineNarrowest = qsizetype(width / kNarrowestGlyph) + 8;
    const qsizetype perLineTypical = std::min(perLineNarrowest, qsizetype(2 * width / std::max<qreal>(1, fm.averageCharWidth())) + 8);
    for (const qsizetype perLine : { perLineTypical, perLineNarrowest }) {
        // The prefix is maxLines * perLine characters, so a two-line title at 108 per line takes
        // at most 216 characters of a text of any length.
        QString text = ui::outsideText(raw, ui::Lines::keep, maxLines * perLine);
        // A line feed becomes a line separator so QTextLayout breaks the line there. Each returned
        // line has the separator stripped again before it is drawn.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(text, font);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        out.clear();
        int consumed = 0;
        while (out.size() < maxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            out << text.mid(line.textStart(), line.textLength());
            // This tracks how far into the text the last created line reaches, so the code after
            // the loop can tell whether any text was left over.
            consumed = line.textStart() + line.textLength();
        }
        layout.endLayout();
        const bool prefixed = raw.size() > maxLines * perLine; // less than the whole text was taken
        // What is left after the lines is only the closing isolate: the prefix fit in them.
        const bool cut = consumed < text.size() - 1;
        // The lines took the whole short prefix, but the raw text goes on, so its glyphs were
        // narrower than the typical guess. The pass is repeated with the narrowest-glyph prefix so
        // the lines can fill up.
        if (!cut && prefixed && perLine != perLineNarrowest)
            continue; // narrow glyphs: lay out the longer prefix
        if (cut && !out.isEmpty()) {
            QString last = out.last();
            last.remove(QChar::LineSeparator);
            // Enough of what follows to tell that the line goes on.
            const QString rest = text.mid(consumed, perLine).replace(QChar::LineSeparator, QLatin1Char(' '));
            // Joining the last line to the following text makes the string wider than the width,
            // so ElideRight always ends the line with an ellipsis that shows the text continues.
            out.last() = fm.elidedText(last.trimmed() + QLatin1Char(' ') + rest, Qt::ElideRight, width);
        }
        break;
    }
    for (QString& l : out)
        l.remove(QChar::LineSeparator);
    return out;
}

// Fills a rounded rectangle without a stroke. The caller's pen is left as it was.
void fillRounded(QPainter& p, const QRectF& r, qreal radius, const QColor& c)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, c);
}

} // namespace

// The row metrics are taken once here because heightFor and rowHeight need them for every row on
// every layout.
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
    , m_appLineHeight(QFontMetricsF(m_appFont).height())
    , m_titleLineSpacing(QFontMetricsF(m_titleFont).lineSpacing())
    , m_bodyLineSpacing(QFontMetricsF(m_bodyFont).lineSpacing())
    , m_titleAverageChar(QFontMetricsF(m_titleFont).averageCharWidth())
    , m_bodyAverageChar(QFontMetricsF(m_bodyFont).averageCharWidth())
{
}

// A new width changes layoutKey, so every kept height becomes a guess until measure runs again.
void NotificationRowDelegate::setLayoutWidth(int width) { m_layoutWidth = width; }

// Bumping the generation changes layoutKey the same way a new width does. Kept heights stay as
// guesses, so rows don't jump to estimated heights.
void NotificationRowDelegate::remeasureAll() { ++m_generation; }

void NotificationRowDelegate::keepHeightsOf(const QList<ArchiveListEntry>& entries)
{
    // Rows a search hides come back when it is cleared: their heights stay for a while.
    qsizetype rows = 0;
    for (const ArchiveListEntry& e : entries)
        rows += e.kind == ArchiveListEntry::Kind::row ? 1 : 0;
    // Pruning runs only past 2 * rows + 2000 kept heights. With 500 rows, up to 3000 heights stay,
    // including those of rows hidden by a search.
    if (m_heights.size() <= 2 * rows + 2000)
        return;
    QSet<QUuid> ids;
    ids.reserve(rows);
    for (const ArchiveListEntry& e : entries)
        if (e.kind == ArchiveListEntry::Kind::row)
            ids.insert(e.notif.id);
    for (auto it = m_heights.begin(); it != m_heights.end();)
        it = ids.contains(it.key()) ? std::next(it) : m_heights.erase(it);
}

qreal NotificationRowDelegate::textColumnWidth(int itemWidth) const
{
    // Example with P(v) equal to v: a width of 600 leaves 600 - 16 - 20 - 36 - 10 = 518. Selection
    // mode takes another 24 + 10, leaving 484.
    qreal w = itemWidth - 2 * P(kOuterH) - 2 * P(kPadH) - P(kIcon) - P(kSpacing);
    if (m_adapter.selectionMode())
        w -= P(kCheck) + P(kSpacing);
    // The floor of 20 keeps shownLines and the guesses working with a positive width on very
    // narrow lists.
    return std::max<qreal>(20, w);
}

QRectF NotificationRowDelegate::cardRect(const QRect& itemRect) const
{
    return QRectF(itemRect).adjusted(P(kOuterH), P(kGap), -P(kOuterH), -P(kGap));
}

int NotificationRowDelegate::headerHeight() const
{
    const QFontMetricsF fm(m_headerTitleFont);
    // The top padding of 8 and the bottom of 4 surround a line at least 18 high, which fits the
    // 18-point app icon painted in the header.
    return qCeil(P(8) + std::max<qreal>(P(18), fm.height() + P(4)) + P(4));
}

RowText NotificationRowDelegate::rowText(const ArchiveListEntry& e, int itemWidth) const
{
    const CapturedNotification& n = e.notif;
    const qreal tw = textColumnWidth(itemWidth);
    // The app name is cut to one line and ui::kNameChars characters. The title and body are laid
    // out at this item width, so measure and paint get the same lines when the widths are equal.
    return { ui::outsideText(n.appName, ui::Lines::single, ui::kNameChars), shownLines(n.title, m_titleFont, tw, kTitleLines),
        shownLines(n.body, m_bodyFont, tw, kBodyLines) };
}

QString NotificationRowDelegate::headerTitle(const ArchiveListEntry& header)
{
    // App sections are titled with the app's name; day sections with a date of ours.
    return header.hasIcon ? ui::outsideText(header.title, ui::Lines::single, ui::kNameChars) : header.title;
}

int NotificationRowDelegate::heightFor(const CapturedNotification& n, qsizetype titleLines, qsizetype bodyLines) const
{
    qreal content = 0;
    if (titleLines > 0)
        content += P(2) + titleLines * m_titleLineSpacing;
    if (bodyLines > 0)
        content += P(2) + bodyLines * m_bodyLineSpacing;
    // A row that can be masked is as tall as its mask too, so revealing it moves nothing.
    if (m_adapter.isHidden(n))
        content = std::max(content, P(2) + P(2) + P(12) + P(4) + P(10));
    // Example with P(v) equal to v: an app line of 14 and one title line of spacing 17 give 14 + 2
    // + 17 = 33. The icon's 36 wins, and the row is 36 + 12 + 4 = 52.
    const qreal h = std::max(m_appLineHeight + content, P(kIcon));
    return qCeil(h + 2 * P(kPadV) + 2 * P(kGap));
}

quint64 NotificationRowDelegate::layoutKey() const
{
    // The width fills the upper 32 bits, the generation is shifted left by one, and bit 0 holds
    // selection mode. Example: width 600, generation 3, selecting gives (600 << 32) | 6 | 1.
    return (quint64(quint32(m_layoutWidth)) << 32) | (quint64(m_generation) << 1) | (m_adapter.selectionMode() ? 1 : 0);
}

bool NotificationRowDelegate::hasExactHeight(const ArchiveListEntry& e) const
{
    if (e.kind != ArchiveListEntry::Kind::row)
        return true;
    const auto kept = m_heights.constFind(e.notif.id);
    // The title and body sizes stand in for the text itself, so a notification whose text length
    // changes is measured again.
    return kept != m_heights.constEnd() && kept->key == layoutKey() && kept->titleSize == e.notif.title.size()
        && kept->bodySize == e.notif.body.size();
}

void NotificationRowDelegate::measure(const ArchiveListEntry& e) const
{
    if (hasExactHeight(e))
        return;
    const CapturedNotification& n = e.notif;
    const RowText text = rowText(e, m_layoutWidth);
    // The hash is mutable because measure is const. Inserting replaces any older height kept for
    // the same id.
    m_heights.insert(n.id, { heightFor(n, text.title.size(), text.body.size()), n.title.size(), n.body.size(), layoutKey() });
}

int NotificationRowDelegate::rowHeight(const ArchiveListEntry& e) const
{
    const CapturedNotification& n = e.notif;
    const auto kept = m_heights.constFind(n.id);
    if (kept != m_heights.constEnd() && kept->titleSize == n.title.size() && kept->bodySize == n.body.size())
        return kept->height; // exact, or exact for an earlier width: the best guess until measured
    // Not measured yet: a guess from the lengths, without laying the text out.
    const qreal tw = textColumnWidth(m_layoutWidth);
    const auto guessLines = [tw](const QString& text, qreal averageChar, int maxLines) -> qsizetype {
        if (text.isEmpty())
            return 0;
        const qreal perLine = std::max<qreal>(1, tw / std::max<qreal>(1, averageChar));
        // Only as many characters as could fill maxLines are scanned, plus one per line for
        // breaks. The guess stays cheap on very long texts.
        const qsizetype scan = std::min<qsizetype>(text.size(), qsizetype(perLine * maxLines) + maxLines);
        const qsizetype breaks = QStringView(text).left(scan).count(QLatin1Char('\n'));
        // Example: tw 518 and an average glyph of 7 give 74 per line. A 100-character title
        // without line feeds scans 100 characters and gets ceil(100 / 74) = 2 lines, the cap for a
        // title.
        const qsizetype lines = std::max<qsizetype>(1 + breaks, qsizetype(std::ceil(scan / perLine)));
        return std::min<qsizetype>(lines, maxLines);
    };
    return heightFor(n, guessLines(n.title, m_titleAverageChar, kTitleLines), guessLines(n.body, m_bodyAverageChar, kBodyLines));
}

QSize NotificationRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const ArchiveListEntry& e = m_adapter.entry(index.row());
    switch (e.kind) {
    case ArchiveListEntry::Kind::header:
        // Every entry kind reports the layout width, so the view's column never depends on the
        // option rect.
        return { m_layoutWidth, headerHeight() };
    case ArchiveListEntry::Kind::loadOlder: {
        const QFontMetricsF fm(m_loadOlderFont);
        // The 4 and 8 above the button and 8 below match the insets of loadOlderButtonRect, and 16
        // is the button's padding around the text.
        return { m_layoutWidth, qCeil(P(4) + P(8) + fm.height() + P(16) + P(8)) };
    }
    case ArchiveListEntry::Kind::row:
        break;
    }
    return { m_layoutWidth, rowHeight(e) };
}

void NotificationRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ArchiveListEntry& e = m_adapter.entry(index.row());
    QPainter& p = *painter;
    // Saving and restoring the painter is needed because paintTexts narrows the clip and the
    // helpers change pen, brush and font, all of which would otherwise carry into the next item.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QPalette& pal = option.palette;
    switch (e.kind) {
    case ArchiveListEntry::Kind::header:
        paintHeader(p, option.rect, e, pal);
        break;
    case ArchiveListEntry::Kind::loadOlder:
        paintLoadOlder(p, option.rect, pal, m_adapter.hoveredRow() == index.row());
        break;
    case ArchiveListEntry::Kind::row:
        paintRow(p, option.rect, e, pal, index.row());
        break;
    }
    p.restore();
}

void NotificationRowDelegate::paintRow(QPainter& p, const QRect& rect, const ArchiveListEntry& e, const QPalette& pal, int row) const
{
    const CapturedNotification& n = e.notif;
    const bool selecting = m_adapter.selectionMode();
    const bool focused = m_adapter.isFocused(n.id);
    const bool selected = m_adapter.isSelected(n.id);
    const bool hovered = m_adapter.hoveredRow() == row;
    const bool masked = m_adapter.isMasked(n);

    const QRectF card = cardRect(rect);
    paintCard(p, card, pal, focused, selected, hovered);

    qreal x = card.left() + P(kPadH);
    const qreal top = card.top() + P(kPadV);

    if (selecting) {
        // The checkbox sits 8 below the card's top padding, and the icon is pushed right by the
        // same width that textColumnWidth subtracts in selection mode.
        paintCheckbox(p, QRectF(x, top + P(8), P(kCheck), P(18)), pal, selected);
        x += P(kCheck) + P(kSpacing);
    }

    const QRectF iconRect(x, top, P(kIcon), P(kIcon));
    paintIcon(p, iconRect, n, pal, masked);

    // Text column
    const qreal tx = iconRect.right() + P(kSpacing);
    // The text column ends at the card's inner right padding, so this width agrees with
    // textColumnWidth.
    paintTexts(p, rect, card, QPointF(tx, top), card.right() - P(kPadH) - tx, e, pal, masked);
}

// The card behind the row, in the colours of focus, selection and hover.
void NotificationRowDelegate::paintCard(QPainter& p, const QRectF& card, const QPalette& pal, bool focused, bool selected,
    bool hovered) const
{
    const QColor accent = ViewStyle::accent(pal);
    CardLook look;
    // The states take precedence in the order focus, selection, hover, so a focused row that is
    // also selected shows the focus look.
    if (focused) {
        look.fill = ViewStyle::withAlpha(accent, 0.13);
        look.border = ViewStyle::withAlpha(accent, 0.55);
        look.borderWidth = 1.5;
    } else if (selected) {
        look.fill = ViewStyle::withAlpha(accent, 0.08);
        look.border = ViewStyle::withAlpha(accent, 0.25);
    } else if (hovered) {
        look.fill = ViewStyle::controlBackground(pal);
    } else {
        look.fill = ViewStyle::withAlpha(ViewStyle::controlBackground(pal), 0.5);
    }
    // A hairline keeps light cards apart from the window background.
    if (look.border.alpha() == 0 && !ViewStyle::isDark(pal))
        look.hairline = ViewStyle::withAlpha(pal.color(QPalette::WindowText), 0.06);
    look.radius = P(8);
    // The key lists every field of the look, so two different looks never share a cached drawing,
    // and cards of the same look share one.
    const QString key = QStringLiteral("card %1 %2 %3 %4 %5")
                            .arg(look.fill.rgba())
                            .arg(look.border.rgba())
                            .arg(look.borderWidth)
                            .arg(look.hairline.rgba())
                            .arg(look.radius);
    ui::drawCached(p, card, key, [&look](QPainter& cp, const QRectF& r) { drawCard(cp, r, look); });
}

void NotificationRowDelegate::drawCard(QPainter& p, const QRectF& card, const CardLook& look)
{
    fillRounded(p, card, look.radius, look.fill);
    QPainterPath path;
    if (look.border.alpha() > 0) {
        // Insetting by half the pen width keeps the whole stroke inside the card, so it is not cut
        // off where the cached drawing ends.
        const qreal inset = look.borderWidth / 2.0;
        path.addRoundedRect(card.adjusted(inset, inset, -inset, -inset), look.radius, look.radius);
        p.setPen(QPen(look.border, look.borderWidth));
    } else if (look.hairline.alpha() > 0) {
        // A 1-pixel pen centred half a pixel in lands on whole pixels, which keeps the hairline
        // sharp.
        path.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), look.radius, look.radius);
        p.setPen(QPen(look.hairline, 1));
    } else {
        return;
    }
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// The selection checkbox of selection mode: a filled check mark or an empty circle.
void NotificationRowDelegate::paintCheckbox(QPainter& p, const QRectF& box, const QPalette& pal, bool selected) const
{
    if (selected)
        ViewStyle::drawSymbol(p, box, QStringLiteral("checkmark.circle.fill"), ViewStyle::accent(pal));
    else {
        p.setPen(QPen(ViewStyle::tertiary(pal), 1.5));
        p.setBrush(Qt::NoBrush);
        const qreal d = P(16);
        // The empty circle is 16 across, centred in the box that the filled symbol uses, so both
        // states take the same place.
        p.drawEllipse(QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d));
    }
}

// The app's icon with its lock badge (content hidden) and pin badge.
void NotificationRowDelegate::paintIcon(QPainter& p, const QRectF& iconRect, const CapturedNotification& n,
    const QPalette& pal, bool masked) const
{
    ArchiveIcons::paint(p, iconRect, n.appBundleId, n.appName, P(8));
    auto badge = [&](const QPointF& center, const QString& symbol, qreal glyph, const QColor& fill) {
        // Each badge is its glyph plus 6 across. The ring in the base colour separates it from the
        // icon below.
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
        badge(QPointF(iconRect.right() + P(4) - P(7), iconRect.top() - P(4) + P(7)), QStringLiteral("pin.fill"), P(8),
            ViewStyle::accent(pal));
}

// The text column from its top left corner: the app line, then the title and body lines, or the
// placeholder bars of hidden content.
void NotificationRowDelegate::paintTexts(QPainter& p, const QRect& rect, const QRectF& card, const QPointF& origin, qreal tw,
    const ArchiveListEntry& e, const QPalette& pal, bool masked) const
{
    const QColor secondary = ViewStyle::secondary(pal);
    const QColor primary = pal.color(QPalette::WindowText);
    const qreal tx = origin.x();
    // The text is laid out again at the width being painted, which can differ from the layout
    // width the height was measured at.
    const RowText text = rowText(e, rect.width());
    qreal y = origin.y() + paintAppLine(p, origin, tw, e, text.appName, pal, masked);

    if (masked) {
        // These bar heights and gaps add up to the 30 points heightFor reserves for a row that can
        // be masked.
        y += P(2) + P(2);
        fillRounded(p, QRectF(tx, y, std::min(P(160), tw), P(12)), P(3), ViewStyle::withAlpha(secondary, 0.2));
        y += P(12) + P(4);
        fillRounded(p, QRectF(tx, y, std::min(P(220), tw), P(10)), P(3), ViewStyle::withAlpha(secondary, 0.13));
        return;
    }
    // Until the list lays rows out at a new width, a row may hold fewer lines than the text
    // wants at the width it is painted at.
    p.setClipRect(card.adjusted(0, 0, 0, -P(kPadV) / 2), Qt::IntersectClip);
    const auto drawLines = [&](const QStringList& lines, const QFont& font, const QColor& colour) {
        if (lines.isEmpty())
            return;
        y += P(2);
        const QFontMetricsF fm(font);
        p.setFont(font);
        p.setPen(colour);
        for (const QString& line : lines) {
            // Each line is drawn at its baseline, ascent below the running top y, and the y then
            // moves by the line spacing that heightFor counts.
            p.drawText(QPointF(tx, y + fm.ascent()), line);
            y += fm.lineSpacing();
        }
    };
    drawLines(text.title, m_titleFont, primary);
    drawLines(text.body, m_bodyFont, secondary);
}

// Header line: app name, then time or the reveal hint at the trailing edge. Returns its height.
qreal NotificationRowDelegate::paintAppLine(QPainter& p, const QPointF& origin, qreal tw, const ArchiveListEntry& e,
    const QString& appName, const QPalette& pal, bool masked) const
{
    const CapturedNotification& n = e.notif;
    const QColor secondary = ViewStyle::secondary(pal);
    const qreal tx = origin.x();
    const QFontMetricsF appFm(m_appFont);
    QString trailing;
    QFont trailingFont;
    QColor trailingColor;
    if (masked) {
        trailing = L10n::text("row.clickToReveal");
        trailingFont = m_revealFont;
        trailingColor = ViewStyle::withAlpha(secondary, 0.6);
    } else {
        // Entries flagged showDate get the date and time, and the others only the time.
        trailing = e.showDate ? DateFormats::dateTime(n.timestamp) : DateFormats::time(n.timestamp);
        trailingFont = m_timeFont;
        trailingColor = ViewStyle::withAlpha(secondary, 0.7);
    }
    const QFontMetricsF trFm(trailingFont);
    qreal trailingWidth = trFm.horizontalAdvance(trailing);
    // Only the masked hint has the eye symbol, drawn 3 to the left of the trailing text, so its
    // width joins the space taken from the app name.
    const qreal eyeW = masked ? P(12) : 0;
    const qreal baseline = origin.y() + appFm.ascent();
    p.setFont(trailingFont);
    p.setPen(trailingColor);
    const qreal trX = tx + tw - trailingWidth;
    p.drawText(QPointF(trX, baseline), trailing);
    if (masked)
        ViewStyle::drawSymbol(p, QRectF(trX - eyeW - P(3), baseline - trFm.ascent(), eyeW, trFm.ascent() + P(1)),
            QStringLiteral("eye"), trailingColor);
    p.setFont(m_appFont);
    p.setPen(secondary);
    // The app name gets what is left after the trailing text, the eye and a 10-point gap. The
    // width is clamped at zero when the trailing text alone fills the column.
    const qreal appW = tw - trailingWidth - eyeW - P(10);
    p.drawText(QPointF(tx, baseline), appFm.elidedText(appName, Qt::ElideRight, std::max<qreal>(0, appW)));
    // The returned height is the app font's height, the same m_appLineHeight that heightFor starts
    // every row with.
    return appFm.height();
}

QRectF NotificationRowDelegate::headerSelectButtonRect(const QRect& itemRect, const ArchiveListEntry& header) const
{
    // An empty rectangle outside selection mode means the view's hit test finds no button.
    if (!m_adapter.selectionMode())
        return {};
    const int selected = m_adapter.selectedCountOf(header);
    // The label is chosen as paintHeader chooses it: deselect when every entry of the section is
    // selected, otherwise select. The hit area therefore matches the drawn text.
    const QString text = L10n::text(selected == header.count ? "selection.deselectAll" : "selection.selectAll");
    const QFontMetricsF fm(m_selectFont);
    const qreal w = fm.horizontalAdvance(text) + P(4);
    const qreal right = itemRect.right() + 1 - P(10) - P(4);
    // This vertical centre is the same one paintHeader computes, so the button lines up with the
    // header's chevron and title.
    const qreal cy = itemRect.top() + P(8) + (itemRect.height() - P(12)) / 2.0;
    return QRectF(right - w + P(4), cy - fm.height() / 2.0 - P(2), w, fm.height() + P(4));
}

void NotificationRowDelegate::paintHeader(QPainter& p, const QRect& rect, const ArchiveListEntry& e, const QPalette& pal) const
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
        // The count badge and title move left of the select button, with a 6 + 4 gap.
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
    // The title gets the space between the chevron or icon and the count badge, and is elided to
    // fit it, clamped at zero.
    const qreal tw = badge.left() - P(6) - x;
    p.drawText(QRectF(x, cy - tfm.height() / 2.0, std::max<qreal>(0, tw), tfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
        tfm.elidedText(headerTitle(e), Qt::ElideRight, std::max<qreal>(0, tw)));
}

QRectF NotificationRowDelegate::loadOlderButtonRect(const QRect& itemRect) const
{
    // The same insets are used in paintLoadOlder and in the view's hit test, so the hover area
    // matches the drawn button.
    return QRectF(itemRect).adjusted(P(16), P(4) + P(8), -P(16), -P(8));
}

void NotificationRowDelegate::paintLoadOlder(QPainter& p, const QRect& rect, const QPalette& pal, bool hovered) const
{
    const QColor accent = ViewStyle::accent(pal);
    p.setPen(QPen(ViewStyle::withAlpha(pal.color(QPalette::WindowText), 0.12), 1));
    // The half-pixel offset puts the 1-pixel separator on a whole pixel row at the top of the
    // entry.
    p.drawLine(QPointF(rect.left() + P(16), rect.top() + 0.5), QPointF(rect.right() - P(16), rect.top() + 0.5));
    const QRectF button = loadOlderButtonRect(rect);
    fillRounded(p, button, P(8), ViewStyle::withAlpha(accent, hovered ? 0.12 : 0.06));
    const QString text = L10n::text("toolbar.loadOlder");
    const QFontMetricsF fm(m_loadOlderFont);
    const qreal iconW = P(13);
    const qreal total = iconW + P(6) + fm.horizontalAdvance(text);
    // The icon, the gap and the text are centred together as one group, so the gap between icon
    // and text stays 6 at any width.
    const qreal x = button.center().x() - total / 2.0;
    ViewStyle::drawSymbol(p, QRectF(x, button.center().y() - iconW / 2, iconW, iconW), QStringLiteral("clock.arrow.circlepath"), accent);
    p.setFont(m_loadOlderFont);
    p.setPen(accent);
    p.drawText(QRectF(x + iconW + P(6), button.top(), fm.horizontalAdvance(text) + 2, button.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

} // namespace bc
