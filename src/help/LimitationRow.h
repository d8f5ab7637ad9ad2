#pragma once
// The card of one known limitation: its severity mark and title, a description, and a
// workaround line that is always shown ("Workaround:" in bold, then the workaround).

#include "help/LimitationSeverity.h"

#include <QList>
#include <QWidget>
#include <utility>

namespace bc {

class HelpText;

class LimitationRow : public ui::Box {
    Q_OBJECT
public:
    LimitationRow(LimitationSeverity severity, const QString& title, const QString& description,
        const QString& workaround, QWidget* parent = nullptr);

    // The text key of the workaround line's format ("**Workaround:** %@").
    static QString workaroundKey();
    // The workaround line for a workaround: the key's text with the workaround in its place, and
    // the ranges that the key's ** markers make bold. Markers in the workaround itself stay text.
    static std::pair<QString, QList<std::pair<int, int>>> workaroundLine(const QString& workaround);

    LimitationSeverity severity() const { return m_severity; }
    QString title() const;
    QString description() const;
    QString workaround() const { return m_workaround; }
    HelpText* workaroundText() const { return m_workaroundLine; }

private:
    LimitationSeverity m_severity;
    QString m_workaround;
    HelpText* m_title;
    HelpText* m_description;
    HelpText* m_workaroundLine;
};

} // namespace bc
