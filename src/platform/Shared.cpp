/*
 * Holds reset callbacks in a mutex-guarded list. resetAllShared swaps the whole list out and
 * empties it, then runs the callbacks newest first after releasing the lock, so a callback that
 * registers again cannot deadlock.
 */
#include "platform/Shared.h"

#include <vector>

namespace bc {

namespace {
std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}
std::vector<std::function<void()>>& registry()
{
    static std::vector<std::function<void()>> r;
    return r;
}
} // namespace

void registerSharedReset(std::function<void()> reset)
{
    std::lock_guard lock(registryMutex());
    registry().push_back(std::move(reset));
}

void resetAllShared()
{
    std::vector<std::function<void()>> resets;
    {
        std::lock_guard lock(registryMutex());
        resets.swap(registry());
    }
    // Newest first: later instances may hold on to earlier ones.
    for (auto it = resets.rbegin(); it != resets.rend(); ++it)
        (*it)();
}

} // namespace bc
