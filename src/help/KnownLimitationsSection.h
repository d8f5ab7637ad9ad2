#pragma once
// Help page: the known limitations, in five groups, each as a card with its severity, under a
// disclaimer, a note on the agreement and a legend of the severity marks.

#include "help/HelpPage.h"

namespace bc {

class KnownLimitationsSection : public HelpPage {
    Q_OBJECT
public:
    struct Limitation {
        const char* id; // the cards' keys are "help.lim.<id>.title", ".desc" and ".workaround"
        LimitationSeverity severity;
    };
    struct Group {
        const char* headingKey;
        QList<Limitation> limitations;
    };
    // The groups and their limitations, in display order.
    static const QList<Group>& groups();

    explicit KnownLimitationsSection(QWidget* parent = nullptr);

    // The legend strip.
    QWidget* legend() const { return m_legend; }

private:
    QWidget* buildLegend();
    QWidget* m_legend;
};

} // namespace bc
