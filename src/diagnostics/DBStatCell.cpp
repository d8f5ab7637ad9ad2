#include "diagnostics/DBStatCell.h"

#include "diagnostics/DiagnosticsStyle.h"
#include "ui/Ui.h"

#include <QPainter>

namespace bc {

namespace {

constexpr int kPadX = 8;
constexpr int kPadY = 6;
constexpr int kIcon = 9;

QFont labelFont() { return DiagnosticsStyle::mono(8, QFont::DemiBold); }
QFont valueFont() { return DiagnosticsStyle::mono(11, QFont::Medium); }

} // namespace

DBStatCell::DBStatCell(const QString& label, const QString& value, const QString& icon, const QColor& color, QWidget* parent)
    : QWidget(parent), m_label(label), m_value(value), m_icon(icon), m_color(color)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label);
    setAccessibleDescription(value);
}

void DBStatCell::setValue(const QString& value)
{
    if (m_value == value)
        return;
    m_value = value;
    setAccessibleDescription(value);
    update();
}

QSize DBStatCell::sizeHint() const
{
    const int h = kPadY + std::max(kIcon, QFontMetrics(labelFont()).height()) + 3 + QFontMetrics(valueFont()).height() + kPadY;
    return { 120, h };
}

QSize DBStatCell::minimumSizeHint() const { return { 10, sizeHint().height() }; }

void DBStatCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    DiagnosticsStyle::paintCard(p, rect(), m_color, 0.07, 0.15, 6);
    const QFontMetrics lm(labelFont());
    const int rowH = std::max(kIcon, lm.height());
    const int w = width() - 2 * kPadX;
    p.drawPixmap(QRect(kPadX, kPadY + (rowH - kIcon) / 2, kIcon, kIcon), DiagnosticsStyle::symbol(m_icon, kIcon, m_color));
    const int labelX = kPadX + kIcon + 4;
    p.setFont(labelFont());
    p.setPen(ui::color(ui::Tint::secondary));
    p.drawText(QRect(labelX, kPadY, width() - labelX - kPadX, rowH), Qt::AlignLeft | Qt::AlignVCenter,
        lm.elidedText(m_label.toUpper(), Qt::ElideRight, width() - labelX - kPadX));
    const QFontMetrics vm(valueFont());
    p.setFont(valueFont());
    p.setPen(ui::color(ui::Tint::primary));
    p.drawText(QRect(kPadX, kPadY + rowH + 3, w, vm.height()), Qt::AlignLeft | Qt::AlignVCenter,
        vm.elidedText(m_value, Qt::ElideMiddle, w));
}

} // namespace bc
