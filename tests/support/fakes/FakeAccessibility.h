#pragma once
// An in-memory accessibility service for tests and benchmarks: element trees built by the caller,
// processes listed by bundle identifier, attributes that fail or hang, and element events fired
// on request. Safe to read from worker threads while the test thread drives it.

#include "platform/Accessibility.h"

#include <QHash>
#include <QSet>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace bc {

struct FakeAXState;
class FakeAccessibility;

class FakeElement final : public AXUIElement {
public:
    FakeElement(std::shared_ptr<FakeAXState> state, qint32 pid);

    std::optional<qint32> pid() const override;
    AXError copyAttributeValue(const QString& attribute, AXAttributeValue& out) const override;
    AXError setMessagingTimeout(double seconds) override;

    FakeElement& setAttribute(const QString& attribute, AXAttributeValue value);
    FakeElement& removeAttribute(const QString& attribute);
    FakeElement& setRole(const QString& role) { return setAttribute(ax::kRole, role); }
    FakeElement& setDescription(const QString& text) { return setAttribute(ax::kDescription, text); }
    FakeElement& setValue(const QString& text) { return setAttribute(ax::kValue, text); }
    // Appends to "AXChildren" (creating it).
    FakeElement& addChild(const AXElement& child);
    // Appends to "AXWindows" (creating it); for application elements.
    FakeElement& addWindow(const AXElement& window);
    // Every later request for the attribute fails with `error`.
    FakeElement& failAttribute(const QString& attribute, AXError error = AXError::cannotComplete);
    // Every later request for the attribute blocks until FakeAccessibility::releaseHangs() or the
    // process's messaging time-out, then fails with cannotComplete.
    FakeElement& hangAttribute(const QString& attribute);
    // The process id cannot be read.
    FakeElement& failPid();

private:
    std::shared_ptr<FakeAXState> m_state;
    qint32 m_pid;
    bool m_pidFails = false;
    QHash<QString, AXAttributeValue> m_attributes;
    QHash<QString, AXError> m_failing;
    QSet<QString> m_hanging;
};

class FakeAccessibility final : public Accessibility {
public:
    FakeAccessibility();
    ~FakeAccessibility() override;

    bool isProcessTrusted() override;
    bool requestTrust() override;
    void setTrusted(bool trusted);
    int trustPrompts() const;

    // Running applications, in the order they were added.
    void addProcess(const QString& bundleId, qint32 pid);
    void removeProcess(qint32 pid);
    std::optional<qint32> processIdForBundleId(const QString& bundleId) override;
    // How often processIdForBundleId() was asked.
    int lookups() const;

    // The application element of a process (the same element on every call).
    std::shared_ptr<FakeElement> application(qint32 pid);
    AXElement createApplication(qint32 pid) override { return application(pid); }
    // A new element of the process with a role and, when not null, a description and a value.
    std::shared_ptr<FakeElement> element(qint32 pid, const QString& role, const QString& description = {},
        const QString& value = {});
    // The messaging time-out last set for the process; 0 when none was set.
    double messagingTimeout(qint32 pid) const;

    std::unique_ptr<AccessibilityObserver> createObserver(qint32 pid, AccessibilityObserver::Callback callback,
        AXError* error = nullptr) override;
    // Makes later observer creation fail.
    void setObserverCreationFails(bool fails);
    int observersCreated() const;
    // Observers that exist and are scheduled on the main loop.
    int scheduledObservers() const;
    // Delivers an element event, on the calling thread, to every scheduled observer of the
    // process `observerPid` (default: the element's own) that asked for that notification.
    // Returns how many observers received it.
    int fire(const AXElement& element, const QString& notification, std::optional<qint32> observerPid = std::nullopt);

    // Requests made for an attribute so far, over every element.
    int requestCount(const QString& attribute) const;
    // Requests blocked in a hanging attribute right now.
    int hangingRequests() const;
    // Ends every hanging request now and lets later ones hang again.
    void releaseHangs();

private:
    std::shared_ptr<FakeAXState> m_state;
};

} // namespace bc
