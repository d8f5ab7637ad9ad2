#pragma once
// One button of the log's category filter: its label in a small rounded outline, filled and
// tinted while its filter is the active one.

#include <QAbstractButton>
#include <QColor>

namespace bc {

class FilterPill : public QAbstractButton {
    Q_OBJECT
public:
    // An invalid colour stands for the secondary label colour of the appearance (the "All" pill).
    FilterPill(const QString& label, const QColor& color, QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_active; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont currentFont() const;
    QColor color() const;

    QColor m_color;
    bool m_active = false;
};

} // namespace bc
