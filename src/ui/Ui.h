#pragma once
// Building blocks shared by the windows: plain-text labels, symbol images, rounded boxes, dividers
// and buttons, in the colours and fonts of ui/Style.h.

#include "ui/Style.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

class QScrollArea;

namespace bc::ui {

// A label that always shows its text as plain text, in a tint that follows the appearance.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(const QString& text = {}, QWidget* parent = nullptr);
    Label(const QString& text, const QFont& font, Tint tint = Tint::primary, bool wrap = false, QWidget* parent = nullptr);

    void setTint(Tint tint, qreal opacity = 1.0);
    Tint tint() const { return m_tint; }
    // A fixed colour in place of the tint (a colour of its own that stays in every appearance).
    void setColor(const QColor& color);

protected:
    bool event(QEvent* e) override;

private:
    void applyTint();
    Tint m_tint = Tint::primary;
    qreal m_opacity = 1.0;
    QColor m_fixed;
};

// A symbol image in one colour, painted at its size.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& name, int size, Tint tint, QWidget* parent = nullptr);
    void setSymbol(const QString& name);
    void setTint(Tint tint);
    // Paints a vertical gradient from the tint to the tint at this opacity instead of one colour.
    void setGradientTo(qreal opacity) { m_gradientTo = opacity; update(); }
    QString symbol() const { return m_name; }
    Tint tint() const { return m_tint; }
    QSize sizeHint() const override { return { m_size, m_size }; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_name;
    int m_size;
    Tint m_tint;
    qreal m_gradientTo = -1;
};

// A rounded rectangle behind its children, with an optional outline.
class Box : public QWidget {
    Q_OBJECT
public:
    enum class Fill { control, text, window, tint, none };
    explicit Box(QWidget* parent = nullptr);

    // The fill at an opacity; the tint counts only for Fill::tint.
    void setFill(Fill fill, Tint tint = Tint::accent, qreal opacity = 1.0);
    void setStroke(Tint tint, qreal opacity, qreal width = 1.0);
    void setRadius(qreal r) { m_radius = r; update(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Fill m_fill = Fill::control;
    Tint m_fillTint = Tint::accent;
    qreal m_fillOpacity = 1.0;
    bool m_stroke = false;
    Tint m_strokeTint = Tint::secondary;
    qreal m_strokeOpacity = 0.2;
    qreal m_strokeWidth = 1.0;
    qreal m_radius = 8.0;
};

// A thin horizontal separator line.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 1, 1 }; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// A push button drawn like the desktop's own: prominent (filled with the accent colour),
// bordered, or plain (text only).
class Button : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { prominent, bordered, plain };
    enum class Size { small, regular, large };

    Button(const QString& text, Kind kind, Size size = Size::regular, QWidget* parent = nullptr);
    void setKind(Kind k);
    Kind kind() const { return m_kind; }
    void setSymbol(const QString& name) { m_symbol = name; updateGeometry(); update(); }
    QString symbol() const { return m_symbol; }
    // Fill colour of a prominent button (the accent colour unless set).
    void setFillTint(Tint t) { m_fillTint = t; update(); }
    Tint fillTint() const { return m_fillTint; }
    // Text colour of a plain button.
    void setTextTint(Tint t) { m_textTint = t; update(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    Kind m_kind;
    Size m_size;
    QString m_symbol;
    Tint m_textTint = Tint::primary;
    Tint m_fillTint = Tint::accent;
    bool m_hover = false;
};

// A checkbox without a label, drawn alike in both appearances.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 18, 18 }; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A vertical scroll area without a frame whose content takes the full width.
QScrollArea* scrollArea(QWidget* content, QWidget* parent = nullptr);

// Return / Enter on the window clicks the button while it is enabled and visible.
void setDefaultButton(QWidget* window, QAbstractButton* button);
// Escape on the window clicks the button.
void setCancelButton(QWidget* window, QAbstractButton* button);

// Brings a top-level window to the front and gives it the focus.
void bringToFront(QWidget* window);

} // namespace bc::ui
