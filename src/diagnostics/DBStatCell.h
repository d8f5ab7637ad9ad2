#pragma once
// One statistic of the database section: a small symbol and caption above the value, on a faint
// tint of the cell's colour. The value is cut in the middle when the column is too narrow.

#include <QColor>
#include <QWidget>

namespace bc {

class DBStatCell : public QWidget {
    Q_OBJECT
public:
    DBStatCell(const QString& label, const QString& value, const QString& icon, const QColor& color, QWidget* parent = nullptr);

    void setValue(const QString& value);
    const QString& label() const { return m_label; }
    const QString& value() const { return m_value; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_label;
    QString m_value;
    QString m_icon;
    QColor m_color;
};

} // namespace bc
