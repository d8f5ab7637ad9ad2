/*
 * Stands in for the updater by counting start and check calls; it counts as started once start()
 * has been called.
 */
#pragma once

#include "platform/Updater.h"

namespace bc {

// For tests: counts the calls.
class FakeUpdater final : public Updater {
    Q_OBJECT
public:
    using Updater::Updater;
    void start() override { ++startCalls; }
    void checkForUpdates() override { ++checkCalls; }
    bool isStarted() const override { return startCalls > 0; }
    int startCalls = 0;
    int checkCalls = 0;
};

} // namespace bc
