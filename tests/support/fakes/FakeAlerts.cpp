/*
 * Answers recorded alerts one at a time, oldest unanswered first, and counts those still waiting.
 */
#include "support/fakes/FakeAlerts.h"

#include <algorithm>

namespace bc {

bool FakeAlerts::answer(int buttonIndex)
{
    // The alert is marked answered before its callback runs, so an alert that callback presents
    // waits for a later answer().
    for (Shown& s : shown) {
        if (s.answered)
            continue;
        s.answered = true;
        const Answer answer = s.answer; // the answer may present another alert
        if (answer)
            answer(buttonIndex);
        return true;
    }
    return false;
}

int FakeAlerts::pending() const
{
    return int(std::count_if(shown.begin(), shown.end(), [](const Shown& s) { return !s.answered; }));
}

} // namespace bc
