#include "archive/GroupingControl.h"

#include "archive/ViewStyle.h"
#include "platform/L10n.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace bc {

GroupingControl::GroupingControl(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("groupingControl"));
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void GroupingControl::setMode(GroupMode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    update();
}

QList<QRect> GroupingControl::segments() const
{
    QList<QRect> out;
    int x = px(2);
    const QFont bold = ViewStyle::font(11, QFont::DemiBold);
    for (GroupMode m : allGroupModes()) {
        const int w = QFontMetrics(bold).horizontalAdvance(L10n::text(titleKey(m))) + px(16);
        out.append(QRect(x, px(2), w, height() - px(4)));
        x += w + px(2);
    }
    return out;
}

QRect GroupingControl::segmentRect(GroupMode mode) const { return segments().value(int(mode)); }

QSize GroupingControl::sizeHint() const
{
    const QFont bold = ViewStyle::font(11, QFont::DemiBold);
    int w = px(2);
    for (GroupMode m : allGroupModes())
        w += QFontMetrics(bold).horizontalAdvance(L10n::text(titleKey(m))) + px(16) + px(2);
    return { w, QFontMetrics(bold).height() + px(8) + px(4) };
}

void GroupingControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    QPainterPath bg;
    bg.addRoundedRect(QRectF(rect()), px(7), px(7));
    p.fillPath(bg, ViewStyle::controlBackground(pal));
    p.setPen(QPen(ViewStyle::withAlpha(pal.color(QPalette::WindowText), 0.08), 1));
    p.drawPath(bg);
    const auto rects = segments();
    int i = 0;
    for (GroupMode m : allGroupModes()) {
        const QRectF r = rects.at(i);
        const bool current = m == m_mode;
        if (current || i == m_hover) {
            QPainterPath seg;
            seg.addRoundedRect(r, px(5), px(5));
            p.fillPath(seg, current ? ViewStyle::withAlpha(ViewStyle::accent(pal), 0.15)
                                    : ViewStyle::withAlpha(pal.color(QPalette::WindowText), 0.05));
        }
        p.setFont(ViewStyle::font(11, current ? QFont::DemiBold : QFont::Normal));
        p.setPen(current ? ViewStyle::accent(pal) : ViewStyle::secondary(pal));
        p.drawText(r, Qt::AlignCenter, L10n::text(titleKey(m)));
        ++i;
    }
    if (hasFocus()) {
        p.setPen(QPen(ViewStyle::withAlpha(ViewStyle::accent(pal), 0.6), 1.5));
        p.drawPath(bg);
    }
}

void GroupingControl::mouseReleaseEvent(QMouseEvent* e)
{
    const auto rects = segments();
    for (int i = 0; i < rects.size(); ++i)
        if (rects.at(i).contains(e->position().toPoint())) {
            emit modeClicked(allGroupModes().at(i));
            return;
        }
}

void GroupingControl::mouseMoveEvent(QMouseEvent* e)
{
    int hover = -1;
    const auto rects = segments();
    for (int i = 0; i < rects.size(); ++i)
        if (rects.at(i).contains(e->position().toPoint()))
            hover = i;
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
}

void GroupingControl::leaveEvent(QEvent*)
{
    m_hover = -1;
    update();
}

void GroupingControl::keyPressEvent(QKeyEvent* e)
{
    const int cur = int(m_mode);
    if (e->key() == Qt::Key_Left && cur > 0)
        emit modeClicked(allGroupModes().at(cur - 1));
    else if (e->key() == Qt::Key_Right && cur < 2)
        emit modeClicked(allGroupModes().at(cur + 1));
    else
        QWidget::keyPressEvent(e);
}

} // namespace bc
