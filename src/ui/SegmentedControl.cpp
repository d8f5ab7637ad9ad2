/*
 * Draws a rounded strip of text segments and turns clicks, hover and Left / Right keys into
 * requests. segments() recomputes the segment rectangles from the labels on each call, and
 * painting, hit testing and segmentRect all share it. sizeHint adds up the same widths, so the
 * widget fits its segments. Besides the labels, the only state is the hover and current indexes. A
 * click or key only emits segmentClicked; the highlight moves when the owner calls
 * setCurrentIndex.
 */
#include "ui/SegmentedControl.h"

#include "ui/Ui.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace bc::ui {

namespace {

// Judged from the given palette's window colour, so a widget with its own palette gets the text
// opacity that fits it.
bool isDark(const QPalette& pal) { return pal.color(QPalette::Window).lightness() < 128; }

} // namespace

SegmentedControl::SegmentedControl(QStringList labels, qreal scale, QWidget* parent)
    : QWidget(parent), m_labels(std::move(labels)), m_scale(scale)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedControl::setCurrentIndex(int index)
{
    // Any index outside 0..count()-1 becomes -1: with three labels, 5 and -2 both clear the
    // selection.
    if (index < -1 || index >= count())
        index = -1;
    if (m_current == index)
        return;
    m_current = index;
    update();
}

QFont SegmentedControl::segmentFont(bool current) const
{
    QFont f = QApplication::font();
    // The 8-pixel floor keeps text readable at small scales: at scale 0.5, s(11) rounds to 6, so 8
    // is used.
    f.setPixelSize(std::max(8, s(11)));
    f.setWeight(current ? QFont::DemiBold : QFont::Normal);
    return f;
}

QList<QRect> SegmentedControl::segments() const
{
    QList<QRect> out;
    int x = s(2);
    // Widths come from the bold font whichever segment is current, so segments keep their size
    // when the selection moves. At scale 1.5 (s(2) = 3, s(16) = 24), labels 40 and 60 pixels wide
    // give segments at x = 3 width 64 and x = 70 width 84.
    const QFontMetrics bold(segmentFont(true));
    for (const QString& label : m_labels) {
        const int w = bold.horizontalAdvance(label) + s(16);
        out.append(QRect(x, s(2), w, height() - s(4)));
        x += w + s(2);
    }
    return out;
}

QRect SegmentedControl::segmentRect(int index) const { return segments().value(index); }

int SegmentedControl::segmentAt(const QPoint& pos) const
{
    const auto rects = segments();
    for (int i = 0; i < rects.size(); ++i)
        if (rects.at(i).contains(pos))
            return i;
    // Points in the gaps and margins between segments hit no segment.
    return -1;
}

QSize SegmentedControl::sizeHint() const
{
    const QFontMetrics bold(segmentFont(true));
    int w = s(2);
    for (const QString& label : m_labels)
        w += bold.horizontalAdvance(label) + s(16) + s(2);
    // Same sum as segments(), so with the example above the hint is 157 wide.
    return { w, bold.height() + s(8) + s(4) };
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QColor text = pal.color(QPalette::WindowText);
    const QColor accent = pal.color(QPalette::Highlight);
    QPainterPath bg;
    bg.addRoundedRect(QRectF(rect()), s(7), s(7));
    p.fillPath(bg, pal.color(QPalette::Base));
    p.setPen(QPen(withOpacity(text, 0.08), 1));
    p.drawPath(bg);
    const auto rects = segments();
    for (int i = 0; i < rects.size(); ++i) {
        const QRectF r = rects.at(i);
        const bool current = i == m_current;
        if (current || i == m_hover) {
            QPainterPath seg;
            seg.addRoundedRect(r, s(5), s(5));
            p.fillPath(seg, current ? withOpacity(accent, 0.15) : withOpacity(text, 0.05));
        }
        p.setFont(segmentFont(current));
        p.setPen(current ? accent : withOpacity(text, isDark(pal) ? 0.55 : 0.5));
        p.drawText(r, Qt::AlignCenter, m_labels.at(i));
    }
    // The focus ring traces the outer outline, over the segments.
    if (hasFocus()) {
        p.setPen(QPen(withOpacity(accent, 0.6), 1.5));
        p.drawPath(bg);
    }
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* e)
{
    const int i = segmentAt(e->position().toPoint());
    if (i >= 0)
        emit segmentClicked(i);
}

void SegmentedControl::mouseMoveEvent(QMouseEvent* e)
{
    const int hover = segmentAt(e->position().toPoint());
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
}

void SegmentedControl::leaveEvent(QEvent*)
{
    m_hover = -1;
    update();
}

void SegmentedControl::keyPressEvent(QKeyEvent* e)
{
    // At the first segment, or with none current, the key goes to the base class instead.
    if (e->key() == Qt::Key_Left && m_current > 0)
        emit segmentClicked(m_current - 1);
    else if (e->key() == Qt::Key_Right && m_current >= 0 && m_current < count() - 1)
        emit segmentClicked(m_current + 1);
    else
        QWidget::keyPressEvent(e);
}

} // namespace bc::ui
