#pragma once
// A one-pixel separator of the diagnostics window, horizontal or vertical, in the desktop's
// separator colour at an opacity.

#include <QWidget>

namespace bc {

class DiagDivider : public QWidget {
    Q_OBJECT
public:
    // A vertical divider takes `length` as its height.
    explicit DiagDivider(qreal opacity, Qt::Orientation orientation = Qt::Horizontal, int length = 0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal m_opacity;
};

} // namespace bc
