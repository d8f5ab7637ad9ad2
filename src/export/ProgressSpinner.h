#pragma once
// A small indeterminate progress indicator: an arc that turns while the widget is shown.

#include <QTimer>
#include <QWidget>

namespace bc {

class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return { m_size, m_size }; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int m_size;
    int m_angle = 0;
    QTimer m_timer;
};

} // namespace bc
