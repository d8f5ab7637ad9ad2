#pragma once
// A numbered step of a help page: "3." right-aligned in a narrow column, then the step's text.

#include <QWidget>

namespace bc {

class HelpText;

class HelpNumberedStep : public QWidget {
    Q_OBJECT
public:
    HelpNumberedStep(qint64 n, const QString& text, QWidget* parent = nullptr);

    // The text key of the number's format ("%lld.").
    static QString numberKey();

    QString number() const;
    QString text() const;

private:
    HelpText* m_number;
    HelpText* m_text;
};

} // namespace bc
