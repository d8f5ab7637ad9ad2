/*
 * Implements the log's item delegate. For each entry it lays out the wrapped message once, keyed
 * by the entry's id, and reuses that layout in both sizeHint and paint until the message width
 * changes. A row is a fixed-width time column, a centred category badge and a level glyph,
 * followed by the message, all aligned on the middle of the message's first line. The cache is
 * pruned when it reaches its bound: entries not in the model's filtered list are dropped.
 */
#include "diagnostics/LogRow.h"

#include "diagnostics/DiagnosticsLogModel.h"
#include "diagnostics/DiagnosticsReport.h"
#include "diagnostics/DiagnosticsStyle.h"
#include "store/DiagnosticsStore.h"
#include "ui/Ui.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTextLayout>

namespace bc {

namespace {

// These column widths are in pixels and together set where the message starts; messageLeft adds
// them up.
constexpr int kPadX = 14;
constexpr int kPadY = 5;
constexpr int kSpacing = 8;
constexpr int kTimeWidth = 80;
constexpr int kBadgeWidth = 52;
constexpr int kGlyphWidth = 10;
// The list shows at most the log's entries. Entries come and go: once this many are kept, those it
// no longer shows are forgotten.
constexpr qsizetype kMaxShown = DiagnosticsStore::maxEntries + 50;

const DiagnosticsLogModel* logModel(const QModelIndex& index)
{
    return qobject_cast<const DiagnosticsLogModel*>(index.model());
}

// Wraps at word boundaries, or anywhere when a word alone is wider than the line, and stacks the
// lines from y = 0.
std::shared_ptr<QTextLayout> laidOut(const QString& text, const QFont& font, int width)
{
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    // Keeps the shaped glyphs, so painting does not shape the text again.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

} // namespace

LogRow::LogRow(QObject* parent)
    : QStyledItemDelegate(parent),
      m_timeFont(DiagnosticsStyle::mono(10)),
      m_badgeFont(DiagnosticsStyle::mono(9, QFont::DemiBold)),
      m_glyphFont(DiagnosticsStyle::mono(10)),
      m_messageFont(DiagnosticsStyle::mono(11)),
      m_minimumHeight(QFontMetrics(m_messageFont).height())
{
}

QString LogRow::timeText(const QDateTime& dt) { return DiagnosticsReport::logTime(dt); }

// 14 + 80 + 8 + 52 + 8 + 10 + 8 = 180 px from the row's left edge.
int LogRow::messageLeft() { return kPadX + kTimeWidth + kSpacing + kBadgeWidth + kSpacing + kGlyphWidth + kSpacing; }

// A 600 px row leaves 600 − 180 − 14 = 406 px for the message; rows narrower than 234 px still get
// 40 px.
int LogRow::messageWidth(int rowWidth) { return std::max(40, rowWidth - messageLeft() - kPadX); }

const LogRow::Shown& LogRow::shown(const QModelIndex& index, int width) const
{
    const DiagnosticsLogModel& model = *logModel(index);
    const DiagnosticEntry& entry = model.entry(index.row());
    auto it = m_shown.find(entry.id);
    if (it == m_shown.end()) {
        // Once the cache holds kMaxShown entries, every id not in the current filtered list is
        // removed, including entries that are only hidden by the filter.
        if (m_shown.size() >= kMaxShown) {
            QSet<QUuid> listed;
            for (const DiagnosticEntry& e : model.filteredEntries())
                listed.insert(e.id);
            m_shown.removeIf([&listed](const auto& i) { return !listed.contains(i.key()); });
        }
        // A new entry gets its time text at once; the message layout is made in the step below.
        it = m_shown.insert(entry.id, Shown { timeText(entry.timestamp), 0, 0, nullptr });
    }
    // A layout made for another width is redone, so a resized list rewraps each message the next
    // time it is sized or painted.
    if (!it->message || it->width != width) {
        it->message = laidOut(model.shownMessage(index.row()), m_messageFont, width);
        it->width = width;
        // The height is at least one line of the message font, even for an empty message.
        it->height = std::max(m_minimumHeight, qCeil(it->message->boundingRect().height()));
    }
    return *it;
}

QSize LogRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const DiagnosticsLogModel* model = logModel(index);
    if (!model)
        return {};
    // Rows take the list's whole width; the message wraps within what the columns leave.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The viewport width is used when the view is known; otherwise the option's width, but never
    // less than 600.
    const int width = view ? view->viewport()->width() : std::max(option.rect.width(), 600);
    // One pixel under the row for its divider.
    return { width, shown(index, messageWidth(width)).height + 2 * kPadY + 1 };
}

void LogRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const DiagnosticsLogModel* model = logModel(index);
    if (!model)
        return;
    const DiagnosticEntry& entry = model->entry(index.row());
    // The width is taken from the painted rect, so the layout matches the one sizeHint made when
    // that rect spans the viewport.
    const Shown& row = shown(index, messageWidth(option.rect.width()));
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRect r = option.rect;
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool selected = option.state & QStyle::State_Selected;
    if (selected || hovered) {
        QColor bg = highlight;
        bg.setAlphaF(selected ? 0.28 : 0.15);
        // The bottom pixel is left out of the highlight so the divider stays visible.
        p.fillRect(r.adjusted(0, 0, 0, -1), bg);
    }
    // The divider under the row.
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), ui::color(ui::Tint::primary, 0.15 * 0.15));

    const int top = r.top() + kPadY;
    const QFontMetrics messageMetrics(m_messageFont);
    // The first line of the message sets the baseline the small columns sit on.
    const int firstLineMiddle = top + messageMetrics.height() / 2;
    int x = r.left() + kPadX;

    // Time.
    p.setFont(m_timeFont);
    p.setPen(ui::color(ui::Tint::secondary, 0.6));
    const QFontMetrics timeMetrics(m_timeFont);
    p.drawText(QRect(x, firstLineMiddle - timeMetrics.height() / 2, kTimeWidth, timeMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, row.time);
    x += kTimeWidth + kSpacing;

    // Category badge.
    const QString raw = DiagnosticEntry::rawValue(entry.category);
    const QColor categoryColor = DiagnosticsStyle::categoryColor(entry.category);
    const QFontMetrics badgeMetrics(m_badgeFont);
    const int badgeW = badgeMetrics.horizontalAdvance(raw) + 10;
    const int badgeH = badgeMetrics.height() + 2;
    // The badge is sized to its label plus 10 px and centred horizontally within the 52 px column.
    const QRectF badge(x + (kBadgeWidth - badgeW) / 2.0, firstLineMiddle - badgeH / 2.0, badgeW, badgeH);
    QPainterPath path;
    path.addRoundedRect(badge, 3, 3);
    QColor badgeFill = categoryColor;
    badgeFill.setAlphaF(0.15);
    p.fillPath(path, badgeFill);
    p.setFont(m_badgeFont);
    p.setPen(categoryColor);
    p.drawText(badge, Qt::AlignCenter, raw);
    x += kBadgeWidth + kSpacing;

    // Level glyph.
    p.setFont(m_glyphFont);
    p.setPen(DiagnosticsStyle::levelColor(entry.level));
    const QFontMetrics glyphMetrics(m_glyphFont);
    // The glyph's box is 4 px wider than its column on each side and centred there.
    p.drawText(QRect(x - 4, firstLineMiddle - glyphMetrics.height() / 2, kGlyphWidth + 8, glyphMetrics.height()),
        Qt::AlignCenter, DiagnosticsStyle::levelGlyph(entry.level));
    x += kGlyphWidth + kSpacing;

    // Message.
    p.setPen(ui::color(ui::Tint::primary, 0.85));
    // By here x has moved past all three columns, so the message is drawn at messageLeft() from
    // the row's left edge, matching the width used to lay it out.
    row.message->draw(&p, QPointF(x, top));
    p.restore();
}

} // namespace bc
