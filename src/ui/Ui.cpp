/*
 * Implements the shared widgets, each painting itself with ui/Style colours looked up at paint
 * time, plus helpers for scroll areas, default and cancel keys and raising windows. Label differs
 * from the rest: it keeps its colour in its own palette, so it reapplies the tint whenever a
 * palette change arrives. Button and CheckBox take their checked, pressed and focus state from
 * Qt's button classes and add only hover tracking and their own painting. scrollArea's private
 * subclass keeps the content as wide as the viewport and as tall as it needs.
 */
#include "ui/Ui.h"

#include "platform/Appearance.h"
#include "platform/Symbols.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QLayout>
#include <QScrollArea>
#include <QShortcut>

namespace bc::ui {

// ---- Label

Label::Label(const QString& text, QWidget* parent) : QLabel(parent)
{
    // Plain text format keeps markup-like characters in the text from being read as rich text.
    setTextFormat(Qt::PlainText);
    setText(text);
    applyTint();
}

Label::Label(const QString& text, const QFont& font, Tint tint, bool wrap, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    if (wrap) {
        // Height-for-width lets layouts give a wrapping label the height its lines take at the
        // width it gets.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    setWordWrap(wrap);
    m_tint = tint;
    applyTint();
}

void Label::setTint(Tint tint, qreal opacity)
{
    m_tint = tint;
    m_opacity = opacity;
    applyTint();
}

bool Label::event(QEvent* e)
{
    // The base class handles the event first, then the tint is written into the current palette.
    const bool r = QLabel::event(e);
    // A window gets the application's change; a label inside one gets its parent's palette change.
    if (e->type() == QEvent::ApplicationPaletteChange || e->type() == QEvent::PaletteChange)
        applyTint();
    return r;
}

void Label::setColor(const QColor& fixed)
{
    // An invalid colour, as the default is, falls back to the tint.
    m_fixed = fixed;
    applyTint();
}

void Label::applyTint()
{
    QPalette p = palette();
    const QColor c = m_fixed.isValid() ? m_fixed : color(m_tint, m_opacity);
    // Returning when both roles already match ends the loop: setPalette sends this label a
    // PaletteChange, which calls applyTint again and finds nothing to change.
    if (p.color(QPalette::WindowText) == c && p.color(QPalette::Text) == c)
        return;
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    setPalette(p);
}

// ---- SymbolView

SymbolView::SymbolView(const QString& name, int size, Tint tint, QWidget* parent)
    : QWidget(parent), m_name(name), m_size(size), m_tint(tint)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbol(const QString& name)
{
    m_name = name;
    update();
}

void SymbolView::setTint(Tint tint)
{
    m_tint = tint;
    update();
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The symbol is centred at its fixed size whatever the widget's size.
    const QRect r((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    if (m_gradientTo < 0) {
        p.drawPixmap(r, Symbols::pixmap(m_name, m_size, color(m_tint)));
        return;
    }
    // Top-leading to bottom-trailing, from the full tint to the tint at m_gradientTo.
    QPixmap pm = Symbols::pixmap(m_name, m_size, QColor(Qt::black));
    QPainter mp(&pm);
    mp.setCompositionMode(QPainter::CompositionMode_SourceIn);
    QLinearGradient g(0, 0, m_size, m_size);
    g.setColorAt(0, color(m_tint));
    g.setColorAt(1, color(m_tint, m_gradientTo));
    mp.fillRect(QRectF(0, 0, m_size, m_size), g);
    // The pixmap's painter is ended before the pixmap is drawn onto the widget.
    mp.end();
    p.drawPixmap(r, pm);
}

// ---- Box

Box::Box(QWidget* parent) : QWidget(parent) {}

void Box::setFill(Fill fill, Tint tint, qreal opacity)
{
    m_fill = fill;
    m_fillTint = tint;
    m_fillOpacity = opacity;
    update();
}

void Box::setStroke(Tint tint, qreal opacity, qreal width)
{
    m_stroke = true;
    m_strokeTint = tint;
    m_strokeOpacity = opacity;
    m_strokeWidth = width;
    update();
}

void Box::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half the stroke width so the whole outline stays inside the widget; with no stroke
    // the fill reaches the edges.
    const qreal inset = m_stroke ? m_strokeWidth / 2 : 0;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(r, m_radius, m_radius);
    QColor fill;
    switch (m_fill) {
    case Fill::control:
        fill = controlBackground();
        break;
    case Fill::text:
        fill = textBackground();
        break;
    case Fill::window:
        fill = windowBackground();
        break;
    case Fill::tint:
        fill = color(m_fillTint, m_fillOpacity);
        break;
    case Fill::none:
        break;
    }
    // Fill::none leaves the colour invalid, so only the outline, if any, is drawn.
    if (fill.isValid()) {
        // Fill::tint already got its opacity through color(); the other fills get it here, so a
        // window fill at 0.5 ends at half its alpha.
        if (m_fill != Fill::tint)
            fill.setAlphaF(fill.alphaF() * m_fillOpacity);
        p.fillPath(path, fill);
    }
    if (m_stroke) {
        p.setPen(QPen(color(m_strokeTint, m_strokeOpacity), m_strokeWidth));
        p.drawPath(path);
    }
}

// ---- Divider

Divider::Divider(QWidget* parent) : QWidget(parent)
{
    // Exactly one pixel tall and stretched across the layout's width.
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), separator());
}

// ---- Button

Button::Button(const QString& text, Kind kind, Size size, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind), m_size(size)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(size == Size::large ? systemFont(13, QFont::Medium) : systemFont(size == Size::small ? 11 : 13));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Button::setKind(Kind k)
{
    m_kind = k;
    // Plain buttons size differently from the other kinds, so the layout is told to ask for the
    // size again.
    updateGeometry();
    update();
}

QSize Button::sizeHint() const
{
    const QFontMetrics fm(font());
    int w = fm.horizontalAdvance(text());
    // A symbol adds 14 pixels, plus a 6-pixel gap when there is also text; paintEvent uses the
    // same sums to centre the content.
    if (!m_symbol.isEmpty())
        w += text().isEmpty() ? 14 : 14 + 6;
    // Plain buttons hug their text; the others take fixed heights (32, 26, 20) and side padding
    // (18, 12, 8) by size. A regular button with 50 pixels of text and a symbol hints 94 × 26.
    if (m_kind == Kind::plain)
        return { w + 4, fm.height() + 6 };
    const int h = m_size == Size::large ? 32 : m_size == Size::small ? 20 : 26;
    const int pad = m_size == Size::large ? 18 : m_size == Size::small ? 8 : 12;
    return { w + 2 * pad, h };
}

void Button::enterEvent(QEnterEvent* e)
{
    // Hover is tracked here only for painting; the base class still gets the event.
    m_hover = true;
    update();
    QAbstractButton::enterEvent(e);
}

void Button::leaveEvent(QEvent* e)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void Button::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    const bool dark = Appearance::isDark();
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor textColor;
    if (m_kind == Kind::prominent) {
        QColor fill = color(m_fillTint);
        // Pressed darkens before hover lightens; a disabled button drops the tint for a faint
        // primary fill.
        if (isDown())
            fill = fill.darker(115);
        else if (m_hover)
            fill = fill.lighter(108);
        if (!enabled)
            fill = color(Tint::primary, dark ? 0.12 : 0.08);
        QPainterPath path;
        path.addRoundedRect(r, 6, 6);
        p.fillPath(path, fill);
        textColor = enabled ? QColor(Qt::white) : color(Tint::primary, 0.35);
    } else if (m_kind == Kind::bordered) {
        // In the dark appearance the bordered fill is translucent white, so the background shows
        // through.
        QColor fill = dark ? color(Tint::white, 0.14) : QColor(Qt::white);
        if (isDown())
            fill = dark ? color(Tint::white, 0.22) : QColor(0xe6, 0xe6, 0xe6);
        QPainterPath path;
        const qreal radius = m_size == Size::small ? 5 : 6;
        path.addRoundedRect(r, radius, radius);
        p.fillPath(path, fill);
        p.setPen(QPen(color(Tint::primary, dark ? 0.18 : 0.16), 1));
        p.drawPath(path);
        textColor = color(Tint::primary, enabled ? 1.0 : 0.35);
    } else {
        // Plain buttons show state only through their text: 60% opacity while pressed, 35% when
        // disabled, underlined on hover.
        textColor = color(m_textTint, enabled ? (isDown() ? 0.6 : 1.0) : 0.35);
        if (m_hover && enabled) {
            QFont f = font();
            f.setUnderline(true);
            p.setFont(f);
        }
    }
    // Plain buttons get no focus ring.
    if (hasFocus() && m_kind != Kind::plain) {
        QPainterPath ring;
        ring.addRoundedRect(r.adjusted(-0.0, -0.0, 0, 0), 6, 6);
        p.setPen(QPen(color(Tint::accent, 0.5), 2));
        p.drawPath(ring);
    }
    p.setPen(textColor);
    // Measured with the painter's font, the one the text is drawn in.
    const QFontMetrics fm(p.font());
    const int tw = fm.horizontalAdvance(text());
    const int iconW = m_symbol.isEmpty() ? 0 : (text().isEmpty() ? 14 : 14 + 6);
    // Centres symbol and text as one group: width 94, text 50 and icon 20 give x = 12, so the
    // symbol is drawn at 12 and the text from 32.
    int x = (width() - tw - iconW) / 2;
    if (!m_symbol.isEmpty()) {
        p.drawPixmap(QRect(x, (height() - 14) / 2, 14, 14), Symbols::pixmap(m_symbol, 14, textColor));
        x += iconW;
    }
    p.drawText(QRect(x, 0, tw + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- CheckBox

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void CheckBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    // The 16-pixel box sits one pixel in from the edges of the 18-pixel hint.
    const QRectF box = QRectF(1, 1, 16, 16);
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    if (isChecked()) {
        p.fillPath(path, enabled ? color(Tint::accent) : color(Tint::primary, 0.2));
        QPainterPath tick;
        // The tick runs from the middle of the left side down toward the lower left, then up to
        // the upper right, with round caps and joins.
        tick.moveTo(box.left() + 4, box.center().y() + 0.5);
        tick.lineTo(box.left() + 7, box.bottom() - 4.5);
        tick.lineTo(box.right() - 3.5, box.top() + 4.5);
        p.setPen(QPen(enabled ? QColor(Qt::white) : color(Tint::primary, 0.5), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    } else {
        const bool dark = Appearance::isDark();
        p.fillPath(path, dark ? color(Tint::white, enabled ? 0.10 : 0.04) : QColor(Qt::white));
        p.setPen(QPen(color(Tint::primary, enabled ? (dark ? 0.45 : 0.35) : 0.15), 1));
        p.drawPath(path);
    }
    if (hasFocus()) {
        p.setPen(QPen(color(Tint::accent, 0.5), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), 4.5, 4.5);
    }
}

// ---- helpers

namespace {

// Gives its content the viewport's width and the height the content needs at that width, so
// wrapping texts take exactly the lines they need.
class VerticalScrollArea : public QScrollArea {
public:
    explicit VerticalScrollArea(QWidget* parent) : QScrollArea(parent) {}

    // The content's layout requests are watched so its size is refitted whenever its hints change.
    void setContent(QWidget* content)
    {
        setWidget(content);
        content->installEventFilter(this);
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QScrollArea::resizeEvent(e);
        fit();
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == widget() && e->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(this, [this] { fit(); }, Qt::QueuedConnection);
        return QScrollArea::eventFilter(o, e);
    }

private:
    void fit()
    {
        QWidget* w = widget();
        if (!w)
            return;
        // Width follows the viewport; height is the height-for-width answer when the content gives
        // one, else its size hint's height.
        const int width = viewport()->width();
        int height = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
        // At least the viewport height: in a 300 × 400 viewport, content needing 250 gets 300 ×
        // 400, and content needing 900 gets 300 × 900 with a scroll bar.
        height = std::max(height, viewport()->height());
        // Resizing only on change avoids another layout round when nothing moved.
        if (w->size() != QSize(width, height))
            w->resize(width, height);
    }
};

} // namespace

QScrollArea* scrollArea(QWidget* content, QWidget* parent)
{
    auto* area = new VerticalScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // Not resizable: only fit() sets the content size, which lets the height exceed the viewport.
    area->setWidgetResizable(false);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Both backgrounds stay unfilled so the window's own background shows through.
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // The narrow-width minimum of wrapping texts must not hold the content taller than it needs.
    if (content->layout())
        content->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    area->setContent(content);
    return area;
}

void setDefaultButton(QWidget* window, QAbstractButton* button)
{
    for (auto key : { Qt::Key_Return, Qt::Key_Enter }) {
        // Two shortcuts because Return and the keypad's Enter are different keys; parented to the
        // window, they live as long as it does.
        auto* sc = new QShortcut(QKeySequence(key), window);
        sc->setContext(Qt::WindowShortcut);
        // With the button as the connection's context, the connection is dropped when the button
        // is destroyed.
        QObject::connect(sc, &QShortcut::activated, button, [button] {
            if (button->isEnabled() && button->isVisible())
                button->click();
        });
    }
}

void setCancelButton(QWidget* window, QAbstractButton* button)
{
    // Unlike the default button, this one fires whether or not the button is visible.
    auto* sc = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    sc->setContext(Qt::WindowShortcut);
    QObject::connect(sc, &QShortcut::activated, button, [button] {
        if (button->isEnabled())
            button->click();
    });
}

void bringToFront(QWidget* window)
{
    if (!window)
        return;
    // A minimized window is restored first, then shown, raised and activated, in that order.
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace bc::ui
