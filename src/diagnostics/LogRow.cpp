#include "diagnostics/LogRow.h"

#include "diagnostics/DiagnosticsLogModel.h"
#include "diagnostics/DiagnosticsReport.h"
#include "diagnostics/DiagnosticsStyle.h"
#include "ui/Ui.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace bc {

namespace {

constexpr int kPadX = 14;
constexpr int kPadY = 5;
constexpr int kSpacing = 8;
constexpr int kTimeWidth = 80;
constexpr int kBadgeWidth = 52;
constexpr int kGlyphWidth = 10;
// Entries come and go; the cache forgets everything once it holds this many.
constexpr qsizetype kMaxCachedHeights = 2000;

const DiagnosticsLogModel* logModel(const QModelIndex& index)
{
    return qobject_cast<const DiagnosticsLogModel*>(index.model());
}

} // namespace

LogRow::LogRow(QObject* parent)
    : QStyledItemDelegate(parent),
      m_timeFont(DiagnosticsStyle::mono(10)),
      m_badgeFont(DiagnosticsStyle::mono(9, QFont::DemiBold)),
      m_glyphFont(DiagnosticsStyle::mono(10)),
      m_messageFont(DiagnosticsStyle::mono(11))
{
}

QString LogRow::timeText(const QDateTime& dt) { return DiagnosticsReport::logTime(dt); }

int LogRow::messageLeft() { return kPadX + kTimeWidth + kSpacing + kBadgeWidth + kSpacing + kGlyphWidth + kSpacing; }

int LogRow::messageWidth(int rowWidth) { return std::max(40, rowWidth - messageLeft() - kPadX); }

void LogRow::layoutMessage(QTextLayout& layout, int width) const
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(m_messageFont);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

int LogRow::messageHeight(const QUuid& id, const QString& text, int width) const
{
    const auto it = m_heights.constFind(id);
    if (it != m_heights.constEnd() && it->first == width)
        return it->second;
    QTextLayout layout(text);
    layoutMessage(layout, width);
    const int h = qCeil(layout.boundingRect().height());
    if (m_heights.size() >= kMaxCachedHeights)
        m_heights.clear();
    m_heights.insert(id, { width, h });
    return h;
}

QSize LogRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const DiagnosticsLogModel* model = logModel(index);
    if (!model)
        return {};
    // Rows take the list's whole width; the message wraps within what the columns leave.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : std::max(option.rect.width(), 600);
    const int minimum = QFontMetrics(m_messageFont).height();
    const int h = messageHeight(model->entry(index.row()).id, model->shownMessage(index.row()), messageWidth(width));
    // One pixel under the row for its divider.
    return { width, std::max(minimum, h) + 2 * kPadY + 1 };
}

void LogRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const DiagnosticsLogModel* model = logModel(index);
    if (!model)
        return;
    const DiagnosticEntry& entry = model->entry(index.row());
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
        Qt::AlignLeft | Qt::AlignVCenter, timeText(entry.timestamp));
    x += kTimeWidth + kSpacing;

    // Category badge.
    const QString raw = DiagnosticEntry::rawValue(entry.category);
    const QColor categoryColor = DiagnosticsStyle::categoryColor(entry.category);
    const QFontMetrics badgeMetrics(m_badgeFont);
    const int badgeW = badgeMetrics.horizontalAdvance(raw) + 10;
    const int badgeH = badgeMetrics.height() + 2;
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
    p.drawText(QRect(x - 4, firstLineMiddle - glyphMetrics.height() / 2, kGlyphWidth + 8, glyphMetrics.height()),
        Qt::AlignCenter, DiagnosticsStyle::levelGlyph(entry.level));
    x += kGlyphWidth + kSpacing;

    // Message.
    QTextLayout layout(model->shownMessage(index.row()));
    layoutMessage(layout, messageWidth(r.width()));
    p.setPen(ui::color(ui::Tint::primary, 0.85));
    layout.draw(&p, QPointF(x, top));
    p.restore();
}

} // namespace bc
