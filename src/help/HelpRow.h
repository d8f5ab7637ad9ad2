#pragma once
// An icon row of a help page: a coloured symbol beside a title and a wrapping description.

#include "ui/Ui.h"

#include <QWidget>

namespace bc {

class HelpText;

class HelpRow : public QWidget {
    Q_OBJECT
public:
    HelpRow(const QString& icon, ui::Tint color, const QString& title, const QString& description,
        QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    ui::Tint color() const { return m_color; }
    QString title() const;
    QString description() const;

private:
    QString m_icon;
    ui::Tint m_color;
    HelpText* m_title;
    HelpText* m_description;
};

} // namespace bc
