/*
 * Fakes an accessibility service in memory. FakeAccessibility owns a FakeAXState that every
 * FakeElement and FakeObserver it hands out also holds, and the one mutex in that state guards
 * everything, including each element's own attribute tables. Elements answer attribute requests
 * from their tables and count each request in the shared state. A request may also fail, or block
 * on a condition variable until releaseHangs() bumps a generation counter, the process's messaging
 * time-out runs out, or the service is destroyed. Observers add themselves to the shared list when
 * built and remove themselves when destroyed, and fire() hands an event to those that match.
 */
#include "support/fakes/FakeAccessibility.h"

#include <chrono>

namespace bc {

class FakeObserver;

// State shared by the service, its elements and its observers; every field is read and written
// only under `mutex`, which is mutable so const readers can lock it.
struct FakeAXState {
    mutable std::mutex mutex;
    std::condition_variable released;
    // A hanging request notes this value on entry and wakes once it differs, so releaseHangs()
    // ends only the requests already waiting.
    quint64 releaseGeneration = 0;
    bool shutDown = false;
    // Number of requests blocked right now, so a test can wait until a worker is stuck before
    // releasing it.
    int hanging = 0;

    bool trusted = true;
    int trustPrompts = 0;
    QList<std::pair<QString, qint32>> processes;
    int lookups = 0;
    // One cached application element per process; these elements hold the state in turn, which is
    // why the destructor clears this table.
    QHash<qint32, std::shared_ptr<FakeElement>> applications;
    // Messaging time-out in seconds per process; absent or 0 means a hanging request waits with no
    // limit.
    QHash<qint32, double> timeouts;
    QHash<QString, int> requests;

    bool observerCreationFails = false;
    int observersCreated = 0;
    // Raw pointers kept current by each FakeObserver's constructor and destructor.
    QList<FakeObserver*> observers;
};

// Its notification set and scheduled flag are also guarded by the state mutex, because fire()
// reads them through wants() from whatever thread calls it.
class FakeObserver final : public AccessibilityObserver {
public:
    FakeObserver(std::shared_ptr<FakeAXState> state, qint32 pid, Callback callback)
        : m_state(std::move(state)), m_pid(pid), m_callback(std::move(callback))
    {
        std::lock_guard lock(m_state->mutex);
        m_state->observers.append(this);
    }
    // Holding m_state keeps the mutex alive here even if the FakeAccessibility is already gone.
    ~FakeObserver() override
    {
        std::lock_guard lock(m_state->mutex);
        m_state->observers.removeOne(this);
    }
    // The element is ignored: notifications are kept per observer, so an event from any element of
    // the observed process matches.
    AXError addNotification(const AXElement&, const QString& notification) override
    {
        std::lock_guard lock(m_state->mutex);
        m_notifications.insert(notification);
        return AXError::success;
    }
    void addToMainLoop() override
    {
        std::lock_guard lock(m_state->mutex);
        m_scheduled = true;
    }
    void removeFromMainLoop() override
    {
        std::lock_guard lock(m_state->mutex);
        m_scheduled = false;
    }

    // Called with the state's mutex held.
    bool wants(qint32 pid, const QString& notification) const
    {
        return m_scheduled && m_pid == pid && m_notifications.contains(notification);
    }
    const Callback& callback() const { return m_callback; }
    bool scheduled() const { return m_scheduled; }

private:
    std::shared_ptr<FakeAXState> m_state;
    qint32 m_pid;
    Callback m_callback;
    QSet<QString> m_notifications;
    bool m_scheduled = false;
};

FakeElement::FakeElement(std::shared_ptr<FakeAXState> state, qint32 pid) : m_state(std::move(state)), m_pid(pid) {}

std::optional<qint32> FakeElement::pid() const
{
    std::lock_guard lock(m_state->mutex);
    if (m_pidFails)
        return std::nullopt;
    return m_pid;
}

// Order matters: `out` is reset first so every failing path leaves it empty, and the request is
// counted before any check so failing and hanging requests count too. A hang wins over a scripted
// failure, which wins over a stored value; once shutDown is set, a hanging attribute no longer
// blocks and falls through.
AXError FakeElement::copyAttributeValue(const QString& attribute, AXAttributeValue& out) const
{
    out = std::monostate {};
    std::unique_lock lock(m_state->mutex);
    ++m_state->requests[attribute];
    if (m_hanging.contains(attribute) && !m_state->shutDown) {
        const quint64 generation = m_state->releaseGeneration;
        // The time-out of this element's process, set through any element of that process; 0.5
        // makes the wait last at most half a second.
        const double timeout = m_state->timeouts.value(m_pid, 0.0);
        // The predicate ignores spurious wake-ups, and comparing with the generation noted before
        // waiting means a release that happened earlier does not end this wait.
        const auto done = [&] { return m_state->shutDown || m_state->releaseGeneration != generation; };
        ++m_state->hanging;
        if (timeout > 0)
            m_state->released.wait_for(lock, std::chrono::duration<double>(timeout), done);
        else
            m_state->released.wait(lock, done);
        --m_state->hanging;
        // The answer is cannotComplete whether the request was released, timed out or cut short by
        // shut-down.
        return AXError::cannotComplete;
    }
    if (const auto it = m_failing.constFind(attribute); it != m_failing.constEnd())
        return it.value();
    const auto it = m_attributes.constFind(attribute);
    if (it == m_attributes.constEnd())
        return AXError::noValue;
    out = it.value();
    return AXError::success;
}

AXError FakeElement::setMessagingTimeout(double seconds)
{
    std::lock_guard lock(m_state->mutex);
    m_state->timeouts[m_pid] = seconds;
    return AXError::success;
}

FakeElement& FakeElement::setAttribute(const QString& attribute, AXAttributeValue value)
{
    std::lock_guard lock(m_state->mutex);
    m_attributes[attribute] = std::move(value);
    return *this;
}

FakeElement& FakeElement::removeAttribute(const QString& attribute)
{
    std::lock_guard lock(m_state->mutex);
    m_attributes.remove(attribute);
    return *this;
}

FakeElement& FakeElement::addChild(const AXElement& child)
{
    std::lock_guard lock(m_state->mutex);
    // operator[] inserts an empty value when the attribute is missing; any other value already
    // stored, such as a string, is replaced by an empty list and lost.
    AXAttributeValue& v = m_attributes[ax::kChildren];
    if (!std::holds_alternative<QList<AXElement>>(v))
        v = QList<AXElement> {};
    std::get<QList<AXElement>>(v).append(child);
    return *this;
}

FakeElement& FakeElement::addWindow(const AXElement& window)
{
    std::lock_guard lock(m_state->mutex);
    // Same rule as addChild, for the window list.
    AXAttributeValue& v = m_attributes[ax::kWindows];
    if (!std::holds_alternative<QList<AXElement>>(v))
        v = QList<AXElement> {};
    std::get<QList<AXElement>>(v).append(window);
    return *this;
}

FakeElement& FakeElement::failAttribute(const QString& attribute, AXError error)
{
    std::lock_guard lock(m_state->mutex);
    m_failing[attribute] = error;
    return *this;
}

FakeElement& FakeElement::hangAttribute(const QString& attribute)
{
    std::lock_guard lock(m_state->mutex);
    m_hanging.insert(attribute);
    return *this;
}

FakeElement& FakeElement::failPid()
{
    std::lock_guard lock(m_state->mutex);
    m_pidFails = true;
    return *this;
}

FakeAccessibility::FakeAccessibility() : m_state(std::make_shared<FakeAXState>()) {}

// Setting shutDown wakes every hanging request and stops new ones from hanging; the notify happens
// after the lock is dropped so woken threads can take it at once.
FakeAccessibility::~FakeAccessibility()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->shutDown = true;
        // Application elements refer to the state; break the cycle.
        m_state->applications.clear();
    }
    m_state->released.notify_all();
}

bool FakeAccessibility::isProcessTrusted()
{
    std::lock_guard lock(m_state->mutex);
    return m_state->trusted;
}

// Every call counts as a prompt, whether or not the process is trusted already.
bool FakeAccessibility::requestTrust()
{
    std::lock_guard lock(m_state->mutex);
    ++m_state->trustPrompts;
    return m_state->trusted;
}

void FakeAccessibility::setTrusted(bool trusted)
{
    std::lock_guard lock(m_state->mutex);
    m_state->trusted = trusted;
}

int FakeAccessibility::trustPrompts() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->trustPrompts;
}

void FakeAccessibility::addProcess(const QString& bundleId, qint32 pid)
{
    std::lock_guard lock(m_state->mutex);
    m_state->processes.append({ bundleId, pid });
}

void FakeAccessibility::removeProcess(qint32 pid)
{
    std::lock_guard lock(m_state->mutex);
    // Removes every entry with this pid, even when it was listed under several bundle ids.
    m_state->processes.removeIf([pid](const auto& p) { return p.second == pid; });
}

// When a bundle id was added twice, the earliest entry wins; misses are counted too.
std::optional<qint32> FakeAccessibility::processIdForBundleId(const QString& bundleId)
{
    std::lock_guard lock(m_state->mutex);
    ++m_state->lookups;
    for (const auto& [id, pid] : m_state->processes)
        if (id == bundleId)
            return pid;
    return std::nullopt;
}

int FakeAccessibility::lookups() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->lookups;
}

std::shared_ptr<FakeElement> FakeAccessibility::application(qint32 pid)
{
    std::lock_guard lock(m_state->mutex);
    // The first lookup inserts a null pointer that is then filled, so later calls return the very
    // same element.
    auto& app = m_state->applications[pid];
    if (!app)
        app = std::make_shared<FakeElement>(m_state, pid);
    return app;
}

std::shared_ptr<FakeElement> FakeAccessibility::element(qint32 pid, const QString& role, const QString& description,
    const QString& value)
{
    // Not cached: each call makes a new element. A null description or value leaves the attribute
    // unset, so requests for it answer noValue, while an empty non-null string is stored.
    auto e = std::make_shared<FakeElement>(m_state, pid);
    e->setRole(role);
    if (!description.isNull())
        e->setDescription(description);
    if (!value.isNull())
        e->setValue(value);
    return e;
}

double FakeAccessibility::messagingTimeout(qint32 pid) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->timeouts.value(pid, 0.0);
}

// The failure switch and the count share one lock, and a refused creation is not counted. The
// observer is built only after the lock is released because its constructor locks the same
// non-recursive mutex.
std::unique_ptr<AccessibilityObserver> FakeAccessibility::createObserver(qint32 pid, AccessibilityObserver::Callback callback,
    AXError* error)
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->observerCreationFails) {
            if (error)
                *error = AXError::failure;
            return nullptr;
        }
        ++m_state->observersCreated;
    }
    if (error)
        *error = AXError::success;
    return std::make_unique<FakeObserver>(m_state, pid, std::move(callback));
}

void FakeAccessibility::setObserverCreationFails(bool fails)
{
    std::lock_guard lock(m_state->mutex);
    m_state->observerCreationFails = fails;
}

int FakeAccessibility::observersCreated() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->observersCreated;
}

int FakeAccessibility::scheduledObservers() const
{
    std::lock_guard lock(m_state->mutex);
    int n = 0;
    for (const FakeObserver* o : m_state->observers)
        n += o->scheduled() ? 1 : 0;
    return n;
}

// An explicit observerPid wins; otherwise the element's own pid is read before locking, as pid()
// takes the mutex. A null element, or one set to failPid(), without an explicit pid delivers
// nothing and returns 0. Callbacks are copied under the lock and run after it is released, so they
// may call back into the fake without deadlock.
int FakeAccessibility::fire(const AXElement& element, const QString& notification, std::optional<qint32> observerPid)
{
    const std::optional<qint32> target = observerPid ? observerPid : (element ? element->pid() : std::nullopt);
    if (!target)
        return 0;
    QList<AccessibilityObserver::Callback> callbacks;
    {
        std::lock_guard lock(m_state->mutex);
        for (const FakeObserver* o : m_state->observers)
            if (o->wants(*target, notification))
                callbacks.append(o->callback());
    }
    for (const auto& cb : callbacks)
        cb(element, notification);
    return static_cast<int>(callbacks.size());
}

int FakeAccessibility::requestCount(const QString& attribute) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->requests.value(attribute, 0);
}

int FakeAccessibility::hangingRequests() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->hanging;
}

// Requests arriving after this see the new generation and hang again until the next release.
void FakeAccessibility::releaseHangs()
{
    {
        std::lock_guard lock(m_state->mutex);
        ++m_state->releaseGeneration;
    }
    m_state->released.notify_all();
}

} // namespace bc
