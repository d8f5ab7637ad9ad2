/*
 * Lays out and paints one status card: the symbol centred vertically in a fixed box on the left,
 * then the upper-case caption above the value line, each elided to the width left over. The value
 * rectangle is computed in one place and used both by painting and by shownValue(), so the text
 * that is measured is the text that is drawn.
 */
#include "diagnostics/StatusCard.h"

#include "diagnostics/DiagnosticsStyle.h"
#include "ui/OutsideText.h"
#include "ui/Ui.h"

#include <QPainter>

namespace bc {

namespace {

constexpr int kPadX = 10;
constexpr int kPadY = 8;
constexpr int kIconBox = 20;
constexpr int kIconSize = 13;
constexpr int kSpacing = 8;
// A status is one short line; a longer text is only ever shown as its start.
constexpr qsizetype kMaxChars = 300;

QFont titleFont() { return DiagnosticsStyle::mono(9, QFont::DemiBold); }
QFont valueFont() { return DiagnosticsStyle::mono(11, QFont::Medium); }

} // namespace

StatusCard::StatusCard(const QString& icon, const QString& title, const QString& value, const QColor& color, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_title(title), m_value(value), m_color(color)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
    setAccessibleDescription(value);
}

void StatusCard::setValue(const QString& value)
{
    // An unchanged value skips both the accessible update and the repaint.
    if (m_value == value)
        return;
    m_value = value;
    setAccessibleDescription(value);
    update();
}

QRect StatusCard::valueRect() const
{
    const int x = kPadX + kIconBox + kSpacing;
    // The value line starts 2 px below the caption line, the same 2 px that sizeHint() adds to the
    // height.
    const int top = kPadY + QFontMetrics(titleFont()).height() + 2;
    // The width is clamped at zero so that a card narrower than its padding and icon box gives an
    // empty rectangle rather than a negative width.
    return { x, top, std::max(0, width() - x - kPadX), QFontMetrics(valueFont()).height() };
}

QString StatusCard::shownValue() const
{
    // The value first goes through ui::outsideText, limited to a single line and kMaxChars, so the
    // eliding works on a string of bounded length.
    return QFontMetrics(valueFont()).elidedText(ui::outsideText(m_value, ui::Lines::single, kMaxChars), Qt::ElideRight,
        valueRect().width());
}

QSize StatusCard::sizeHint() const
{
    const int h = kPadY + QFontMetrics(titleFont()).height() + 2 + QFontMetrics(valueFont()).height() + kPadY;
    return { 160, h };
}

// The narrowest card keeps both paddings, the icon box, the spacing and 20 px of text: 10 × 2 + 20
// + 8 + 20 = 68 px.
QSize StatusCard::minimumSizeHint() const { return { kPadX * 2 + kIconBox + kSpacing + 20, sizeHint().height() }; }

void StatusCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    DiagnosticsStyle::paintCard(p, rect(), m_color, 0.07, 0.15, 8);
    p.drawPixmap(QRect(kPadX + (kIconBox - kIconSize) / 2, (height() - kIconSize) / 2, kIconSize, kIconSize),
        DiagnosticsStyle::symbol(m_icon, kIconSize, m_color));
    const int x = kPadX + kIconBox + kSpacing;
    const QFontMetrics tm(titleFont());
    p.setFont(titleFont());
    p.setPen(ui::color(ui::Tint::secondary));
    p.drawText(QRect(x, kPadY, width() - x - kPadX, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
        tm.elidedText(m_title.toUpper(), Qt::ElideRight, width() - x - kPadX));
    p.setFont(valueFont());
    p.setPen(ui::color(ui::Tint::primary));
    p.drawText(valueRect(), Qt::AlignLeft | Qt::AlignVCenter, shownValue());
}

} // namespace bc
