#pragma once

#include "platform/Alerts.h"

#include <QList>
#include <functional>

namespace bc {

// For tests: keeps the alerts; answer(i) presses button i of the oldest unanswered one.
class FakeAlerts final : public Alerts {
public:
    struct Shown {
        Alert alert;
        Answer answer;
        bool answered = false;
    };
    void present(QWidget*, const Alert& alert, Answer answer) override { shown.append({ alert, std::move(answer) }); }
    // False when no alert waits for an answer.
    bool answer(int buttonIndex);
    int pending() const;
    QList<Shown> shown;
};

} // namespace bc
