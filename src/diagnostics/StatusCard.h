#pragma once
// One card of the status row: a symbol, a caption in upper case and one line of status text,
// on a faint tint of the card's colour.

#include <QColor>
#include <QWidget>

namespace bc {

class StatusCard : public QWidget {
    Q_OBJECT
public:
    StatusCard(const QString& icon, const QString& title, const QString& value, const QColor& color, QWidget* parent = nullptr);

    void setValue(const QString& value);
    const QString& value() const { return m_value; }
    const QString& title() const { return m_title; }
    // The value as the card shows it: one line, cut at its end with "…" where it is too long.
    QString shownValue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRect valueRect() const;

    QString m_icon;
    QString m_title;
    QString m_value;
    QColor m_color;
};

} // namespace bc
