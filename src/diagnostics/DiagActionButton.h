#pragma once
// One action of the database section: a symbol and a label in the action's colour on a faint
// rounded tint. While its action runs it shows a small spinner in place of the symbol and does
// not take clicks.

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

namespace bc {

class DiagActionButton : public QAbstractButton {
    Q_OBJECT
public:
    DiagActionButton(const QString& label, const QString& icon, const QColor& color, QWidget* parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QString m_icon;
    QColor m_color;
    bool m_loading = false;
    bool m_hover = false;
    QVariantAnimation m_spin;
    qreal m_angle = 0;
};

} // namespace bc
