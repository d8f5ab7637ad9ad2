/*
 * Paints one diagnostics action as a button: a centred row of a symbol (or a spinner while
 * loading) and a label, over a tinted rounded card whose fill grows stronger on hover and press.
 * setLoading() starts or stops a looping 0-to-360 animation whose value becomes the spinner's
 * angle, and disables the button while it runs. sizeHint() and paintEvent() use the same padding,
 * slot and gap constants and the same label font, so the drawn content fits the hinted size.
 */
#include "diagnostics/DiagActionButton.h"

#include "diagnostics/DiagnosticsStyle.h"
#include "ui/ProgressSpinner.h"
#include "ui/Ui.h"

#include <QPainter>

namespace bc {

namespace {

constexpr int kPadX = 10;
constexpr int kPadY = 6;
constexpr int kIcon = 11;
constexpr int kSpinner = 12;
constexpr int kSpacing = 5;

// One font for both measuring and drawing, so the hinted width matches the painted label.
QFont labelFont() { return ui::systemFont(11, QFont::Medium); }

} // namespace

DiagActionButton::DiagActionButton(const QString& label, const QString& icon, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_color(color)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // Focus comes only from the keyboard, so the focus ring in paintEvent() never appears after a
    // mouse click.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(360.0);
    m_spin.setDuration(900);
    // A loop count of -1 repeats until stop(); one full turn takes 900 ms.
    m_spin.setLoopCount(-1);
    connect(&m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toDouble();
        update();
    });
}

void DiagActionButton::setLoading(bool loading)
{
    // A repeated call changes nothing: no toggling of enabled state, no animation restart, no
    // repaint.
    if (m_loading == loading)
        return;
    m_loading = loading;
    setEnabled(!loading);
    if (loading)
        m_spin.start();
    else
        m_spin.stop();
    update();
}

QSize DiagActionButton::sizeHint() const
{
    const QFontMetrics fm(labelFont());
    // For a label 60 px wide: 10 + 12 + 5 + 60 + 10 = 97 px; the height is the taller of the 12 px
    // slot and the font, plus 6 above and below.
    return { kPadX + kSpinner + kSpacing + fm.horizontalAdvance(text()) + kPadX, std::max(kSpinner, fm.height()) + 2 * kPadY };
}

void DiagActionButton::enterEvent(QEnterEvent* e)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(e);
}

void DiagActionButton::leaveEvent(QEvent* e)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void DiagActionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool pressed = isDown();
    // Fill opacity is 0.2 pressed, 0.14 hovered and enabled, 0.09 otherwise; the outline stays at
    // 0.20.
    DiagnosticsStyle::paintCard(p, rect(), m_color, pressed ? 0.2 : (m_hover && isEnabled() ? 0.14 : 0.09), 0.20, 6);
    if (hasFocus())
        DiagnosticsStyle::paintCard(p, rect(), ui::color(ui::Tint::accent), -1, 0.8, 6);
    // A loading button is disabled but keeps its full colour; only a plainly disabled one is faded
    // to half.
    const QColor fg = isEnabled() || m_loading ? m_color : DiagnosticsStyle::withOpacity(m_color, 0.5);
    const QFontMetrics fm(labelFont());
    const int contentW = kSpinner + kSpacing + fm.horizontalAdvance(text());
    // Centres the slot-plus-label block: with width 120 and content 77, x = 21.
    int x = (width() - contentW) / 2;
    const QRectF glyph(x, (height() - kSpinner) / 2.0, kSpinner, kSpinner);
    if (m_loading) {
        ProgressSpinner::paint(p, glyph, fg, m_angle);
    } else {
        // The 11 px symbol sits centred in the 12 px spinner slot, so the label does not move when
        // loading toggles.
        p.drawPixmap(QRectF(glyph.x() + (kSpinner - kIcon) / 2.0, glyph.y() + (kSpinner - kIcon) / 2.0, kIcon, kIcon).toRect(),
            DiagnosticsStyle::symbol(m_icon, kIcon, fg));
    }
    x += kSpinner + kSpacing;
    p.setFont(labelFont());
    p.setPen(fg);
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace bc
