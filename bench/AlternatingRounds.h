#pragma once
// Two ways of doing the same work from the same starting point, timed against each other in
// rounds that alternate which of them goes first, so that a busy spell of the machine falls on
// both; the best round of one is set against the best round of the other, since what the work
// itself costs is its fastest run, and anything slower is time spent waiting for the machine.

#include <algorithm>
#include <functional>
#include <limits>

namespace bcbench {

struct BestOfRounds {
    double firstMs = std::numeric_limits<double>::infinity();
    double secondMs = std::numeric_limits<double>::infinity();
    int rounds = 0;

    // The first way's best against the second's.
    double ratio() const { return firstMs / secondMs; }
};

// Runs `rounds` rounds of timed(true) (the first way) and timed(false) (the second), the first
// way first in every other round. timed() returns the milliseconds of one run, or a negative
// number when the run did not do the work it should have: the rounds end there, and the result
// is false.
inline bool bestOfAlternatingRounds(int rounds, const std::function<double(bool first)>& timed, BestOfRounds& best)
{
    best = {};
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool first = (round + turn) % 2 == 0;
            const double ms = timed(first);
            if (ms < 0)
                return false;
            double& kept = first ? best.firstMs : best.secondMs;
            kept = std::min(kept, ms);
        }
        best.rounds = round + 1;
    }
    return true;
}

} // namespace bcbench
