/*
 * Gives the Accessibility interface its default behaviour and its desktop implementation. The base
 * class answers as if nothing were reachable: no process id, an application element whose every
 * request fails, and no observer. DesktopAccessibility overrides only the process lookup, which
 * searches the workspace's running applications. shared() and setShared go through SharedInstance,
 * with a factory that builds a DesktopAccessibility.
 */
#include "platform/Accessibility.h"

#include "platform/Shared.h"
#include "platform/Workspace.h"

namespace bc {

namespace {

// The application element of a process that cannot be reached: every request fails.
class UnreachableElement final : public AXUIElement {
public:
    explicit UnreachableElement(qint32 pid) : m_pid(pid) {}
    std::optional<qint32> pid() const override { return m_pid; }
    // Resets `out` to the empty alternative before failing, so a caller that ignores the error
    // still finds no value.
    AXError copyAttributeValue(const QString&, AXAttributeValue& out) const override
    {
        out = std::monostate {};
        return AXError::invalidElement;
    }
    AXError setMessagingTimeout(double) override { return AXError::invalidElement; }

private:
    qint32 m_pid;
};

} // namespace

// Both typed readers return nullopt when the request fails, and also when the value holds another
// alternative, such as a double asked for as text.
std::optional<QString> AXUIElement::stringAttribute(const QString& attribute) const
{
    AXAttributeValue v;
    if (copyAttributeValue(attribute, v) != AXError::success)
        return std::nullopt;
    if (const auto* s = std::get_if<QString>(&v))
        return *s;
    return std::nullopt;
}

std::optional<QList<AXElement>> AXUIElement::elementsAttribute(const QString& attribute) const
{
    AXAttributeValue v;
    if (copyAttributeValue(attribute, v) != AXError::success)
        return std::nullopt;
    if (const auto* list = std::get_if<QList<AXElement>>(&v))
        return *list;
    return std::nullopt;
}

// The base lookup finds no process for any bundle identifier.
std::optional<qint32> Accessibility::processIdForBundleId(const QString&) { return std::nullopt; }

// The element only keeps the pid. Every attribute read or time-out change on it fails with
// invalidElement.
AXElement Accessibility::createApplication(qint32 pid) { return std::make_shared<UnreachableElement>(pid); }

// Reports cannotComplete through `error` only when a pointer is given. The result is null in every
// case.
std::unique_ptr<AccessibilityObserver> Accessibility::createObserver(qint32, AccessibilityObserver::Callback, AXError* error)
{
    if (error)
        *error = AXError::cannotComplete;
    return nullptr;
}

Accessibility& Accessibility::shared()
{
    // The factory passed here builds a DesktopAccessibility as the shared instance.
    return SharedInstance<Accessibility>::get([] { return std::make_unique<DesktopAccessibility>(); });
}

void Accessibility::setShared(std::unique_ptr<Accessibility> instance)
{
    SharedInstance<Accessibility>::set(std::move(instance));
}

// Returns the first match in the order runningApps lists them, so when bundle identifiers repeat,
// later processes are not found.
std::optional<qint32> DesktopAccessibility::processIdForBundleId(const QString& bundleId)
{
    for (const RunningApp& app : Workspace::shared().runningApps())
        if (app.bundleId == bundleId)
            return static_cast<qint32>(app.pid);
    return std::nullopt;
}

} // namespace bc
