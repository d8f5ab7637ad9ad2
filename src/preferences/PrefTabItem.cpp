/*
 * Draws one tab-bar button: its symbol centred above its elided title, with a faint accent fill
 * while selected. A focus ring is drawn only when the focus came from the keyboard. setSelected
 * repaints only when the state actually changes.
 */
#include "preferences/PrefTabItem.h"

#include "platform/Symbols.h"
#include "ui/Ui.h"

#include <QFocusEvent>
#include <QPainter>

namespace bc {

namespace {
constexpr int kSymbol = 18;
constexpr int kSpacing = 4;
constexpr int kPadding = 10;
QFont titleFont() { return ui::systemFont(10); }
} // namespace

PrefTabItem::PrefTabItem(PrefTab tab, QWidget* parent)
    : QAbstractButton(parent), m_tab(tab)
{
    setObjectName(QStringLiteral("tab.") + rawValue(tab));
    setText(title(tab));
    setAccessibleName(title(tab));
    setFocusPolicy(Qt::TabFocus);
    // Expanding in both directions, so the tab bar's equal stretch factors share its width among
    // the items.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PrefTabItem::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize PrefTabItem::sizeHint() const
{
    const QFontMetrics fm(titleFont());
    // The width is the title's advance plus 10 on each side. The height stacks padding, the 18
    // symbol, the 4 gap, one text line and padding again; with a 14 pixel line that is 10 + 18 + 4
    // + 14 + 10 = 56.
    return { fm.horizontalAdvance(text()) + 2 * kPadding, kPadding + kSymbol + kSpacing + fm.height() + kPadding };
}

void PrefTabItem::focusInEvent(QFocusEvent* e)
{
    // Recomputed on every focus-in, so focus from the mouse or from code clears the flag and hides
    // the ring.
    m_keyboardFocus = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(e);
}

void PrefTabItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_selected)
        p.fillRect(rect(), ui::color(ui::Tint::accent, 0.12));
    const QColor tint = ui::color(m_selected ? ui::Tint::accent : ui::Tint::secondary);
    const QFontMetrics fm(titleFont());
    const int contentHeight = kSymbol + kSpacing + fm.height();
    // The symbol and the title are centred vertically as one block.
    const int top = (height() - contentHeight) / 2;
    p.drawPixmap(QRect((width() - kSymbol) / 2, top, kSymbol, kSymbol), Symbols::pixmap(bc::icon(m_tab), kSymbol, tint));
    p.setFont(titleFont());
    p.setPen(tint);
    p.drawText(QRect(0, top + kSymbol + kSpacing, width(), fm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
        fm.elidedText(text(), Qt::ElideRight, width()));
    if (hasFocus() && m_keyboardFocus) {
        p.setPen(QPen(ui::color(ui::Tint::accent, 0.5), 2));
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

} // namespace bc
