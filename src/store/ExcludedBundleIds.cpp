/*
 * Keeps the excluded-app setting as an immutable parsed snapshot behind a mutex. The settings
 * watcher parses each new value outside the lock and only swaps the pointer under it; readers copy
 * the pointer under the lock and query the set afterwards, so a question keeps one consistent
 * snapshot even while a change replaces it.
 */
#include "store/ExcludedBundleIds.h"

#include "platform/UserDefaults.h"
#include "store/SettingsKeys.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QMutex>

namespace bc {

struct ExcludedBundleIds::State {
    mutable QMutex mutex;
    // The first snapshot is empty with onlyStrings true, so until the watcher delivers a value
    // both questions answer false.
    std::shared_ptr<const Snapshot> snapshot = std::make_shared<const Snapshot>();
    // Held by the settings only weakly: dropping it ends the watch.
    std::shared_ptr<UserDefaults::KeyWatcher> watcher;
};

namespace {
// A non-array value gives no strings and onlyStrings false; in an array, a non-string item clears
// onlyStrings but the strings are still kept. Example: ["a", 1] gives strings {a}, so holds("a")
// is true and listHolds("a") is false.
template <class Snapshot>
std::shared_ptr<const Snapshot> parse(const QJsonValue& value)
{
    auto parsed = std::make_shared<Snapshot>();
    if (!value.isArray()) {
        parsed->onlyStrings = false;
        return parsed;
    }
    for (const QJsonValue& item : value.toArray()) {
        if (item.isString())
            parsed->strings.insert(item.toString());
        else
            parsed->onlyStrings = false;
    }
    return parsed;
}
} // namespace

ExcludedBundleIds::ExcludedBundleIds(UserDefaults& defaults) : m_state(std::make_shared<State>())
{
    // The watcher holds the state without owning it, so a change that races this object's end
    // finds nothing to update.
    std::weak_ptr<State> state = m_state;
    m_state->watcher = std::make_shared<UserDefaults::KeyWatcher>([state](const QJsonValue& value) {
        // Parsing before the lock keeps readers waiting only for the swap; after the swap, parsed
        // holds the old snapshot, released when the lambda returns.
        std::shared_ptr<const Snapshot> parsed = parse<Snapshot>(value);
        if (const std::shared_ptr<State> s = state.lock()) {
            QMutexLocker lock(&s->mutex);
            s->snapshot.swap(parsed);
        }
    });
    defaults.watch(settings::excludedBundleIds.name, m_state->watcher);
}

ExcludedBundleIds::~ExcludedBundleIds() = default;

std::shared_ptr<const ExcludedBundleIds::Snapshot> ExcludedBundleIds::current() const
{
    QMutexLocker lock(&m_state->mutex);
    // Returns a copy of the pointer, so callers query the set without holding the lock.
    return m_state->snapshot;
}

bool ExcludedBundleIds::holds(const QString& bundleId) const
{
    return current()->strings.contains(bundleId);
}

bool ExcludedBundleIds::listHolds(const QString& bundleId) const
{
    const std::shared_ptr<const Snapshot> snapshot = current();
    return snapshot->onlyStrings && snapshot->strings.contains(bundleId);
}

} // namespace bc
