#pragma once
// A borderless button (archive and diagnostics windows): a symbol and/or a text in one colour,
// a soft highlight under the pointer, re-tinted when the palette changes (light and dark).

#include <QToolButton>
#include <functional>

namespace bc {

class PlainButton : public QToolButton {
    Q_OBJECT
public:
    using ColorFn = std::function<QColor(const QPalette&)>;
    PlainButton(QString symbol, QString text, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setColorRole(ColorFn color);
    // Colour while disabled (default: the tertiary label colour).
    void setDisabledColorRole(ColorFn color);
    void setFontSpec(qreal designSize, QFont::Weight weight = QFont::Normal);
    void setSymbolSize(qreal designSize);

protected:
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void restyle();

    QString m_symbol;
    ColorFn m_color;
    ColorFn m_disabledColor;
    qreal m_symbolSize = 12;
};

} // namespace bc
