/*
 * Keeps the full text and elides it only when painting, against the current width, so resizing
 * never loses characters. The size hint asks for the full text width, while the minimum width is
 * zero.
 */
#include "ui/ElidedLabel.h"

#include "ui/OutsideText.h"

#include <QPainter>

namespace bc::ui {

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, Tint tint, Qt::TextElideMode mode, QWidget* parent)
    : QWidget(parent), m_tint(tint), m_mode(mode)
{
    setFont(font);
    // With an Ignored horizontal policy, layouts may shrink the label below its size hint, and
    // elision covers the gap.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setText(text);
}

void ElidedLabel::setText(const QString& text)
{
    m_text = text;
    // plainToolTip keeps text that looks like markup from being rendered as rich text.
    setToolTip(plainToolTip(text));
    updateGeometry();
    update();
}

QString ElidedLabel::shownText() const { return fontMetrics().elidedText(m_text, m_mode, width()); }

QSize ElidedLabel::sizeHint() const { return { fontMetrics().horizontalAdvance(m_text), fontMetrics().height() }; }

QSize ElidedLabel::minimumSizeHint() const { return { 0, fontMetrics().height() }; }

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(color(m_tint));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

} // namespace bc::ui
