/*
 * Paints its own highlight, focus ring, symbol and text, without the style's tool button drawing.
 * Its colours are functions of the palette, so they are re-evaluated on each palette, enabled or
 * style change. restyle keeps QToolButton's icon and icon size in step with the symbol, colour and
 * size.
 */
#include "ui/PlainButton.h"

#include "ui/ViewStyle.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>

namespace bc {

PlainButton::PlainButton(QString symbol, QString text, QWidget* parent)
    : QToolButton(parent)
    , m_symbol(std::move(symbol))
    , m_color([](const QPalette& p) { return ViewStyle::secondary(p); })
    , m_disabledColor([](const QPalette& p) { return ViewStyle::tertiary(p); })
{
    setText(text);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The tool button style is chosen once, from the constructor's arguments: no text gives icon
    // only, and text without a symbol gives text only.
    setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : (m_symbol.isEmpty() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon));
    setFontSpec(12);
    restyle();
}

void PlainButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    restyle();
}

void PlainButton::setColorRole(ColorFn color)
{
    m_color = std::move(color);
    restyle();
}

void PlainButton::setDisabledColorRole(ColorFn color)
{
    m_disabledColor = std::move(color);
    restyle();
}

void PlainButton::setFontSpec(qreal designSize, QFont::Weight weight)
{
    setFont(ViewStyle::font(designSize, weight));
}

void PlainButton::setSymbolSize(qreal designSize)
{
    m_symbolSize = designSize;
    restyle();
}

void PlainButton::changeEvent(QEvent* e)
{
    QToolButton::changeEvent(e);
    // Palette changes cover the switch between light and dark, so the icon is re-tinted for the
    // new palette.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::EnabledChange || e->type() == QEvent::StyleChange)
        restyle();
}

void PlainButton::restyle()
{
    // The design size is converted to device pixels and rounded, giving a square icon.
    const int s = qRound(ViewStyle::px(m_symbolSize));
    setIconSize(QSize(s, s));
    if (!m_symbol.isEmpty())
        setIcon(ViewStyle::tintedIcon(m_symbol, isEnabled() ? m_color(palette()) : m_disabledColor(palette()), s));
    update();
}

void PlainButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    // The highlight appears only when the button is enabled; pressing doubles its alpha, from 0.06
    // to 0.12.
    if (isEnabled() && (underMouse() || isDown())) {
        QPainterPath path;
        // The half-pixel inset puts the antialiased edge on pixel centres.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        p.fillPath(path, ViewStyle::withAlpha(pal.color(QPalette::WindowText), isDown() ? 0.12 : 0.06));
    }
    if (hasFocus()) {
        QPainterPath path;
        // An inset of one pixel keeps the 1.5 px ring inside the widget.
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
        p.setPen(QPen(ViewStyle::withAlpha(ViewStyle::accent(pal), 0.6), 1.5));
        p.drawPath(path);
    }
    const QColor color = isEnabled() ? m_color(pal) : m_disabledColor(pal);
    const QFontMetrics fm(font());
    // The content is centred as a whole. Example: width 80, a 12 px icon, a gap of 4 and text 40
    // px wide give x = (80 - 56) / 2 = 12.
    const int iconW = (m_symbol.isEmpty() || toolButtonStyle() == Qt::ToolButtonTextOnly) ? 0 : iconSize().width();
    const int textW = (toolButtonStyle() == Qt::ToolButtonIconOnly) ? 0 : fm.horizontalAdvance(text());
    const int gap = (iconW && textW) ? qRound(ViewStyle::px(4)) : 0;
    int x = (width() - iconW - gap - textW) / 2;
    if (iconW) {
        // The symbol is drawn directly in the current colour; the icon that restyle sets is not
        // used here.
        ViewStyle::drawSymbol(p, QRectF(x, (height() - iconW) / 2.0, iconW, iconW), m_symbol, color);
        x += iconW + gap;
    }
    if (textW) {
        p.setFont(font());
        p.setPen(color);
        // The rectangle is one pixel wider than the measured advance.
        p.drawText(QRect(x, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

} // namespace bc
