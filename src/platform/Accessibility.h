#pragma once
// Our stand-in for the desktop's accessibility service: whether this program is trusted to read
// other programs' element trees, the request for that trust, the element trees of other
// processes (attributes by name, a messaging time-out per process), and observers that report
// element events of one process.

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace bc {

// Result of one accessibility request.
enum class AXError {
    success,
    failure,
    illegalArgument,
    invalidElement,
    cannotComplete,       // the process did not answer within the messaging time-out
    attributeUnsupported,
    noValue,
};

class AXUIElement;
// A handle to one element of another process's tree; copies refer to the same element.
using AXElement = std::shared_ptr<AXUIElement>;

// An attribute's value: text, a list of elements, a number, or nothing.
using AXAttributeValue = std::variant<std::monostate, QString, QList<AXElement>, double>;

namespace ax {
// Attribute names.
inline const QString kWindows = QStringLiteral("AXWindows");
inline const QString kRole = QStringLiteral("AXRole");
inline const QString kDescription = QStringLiteral("AXDescription");
inline const QString kChildren = QStringLiteral("AXChildren");
inline const QString kValue = QStringLiteral("AXValue");
// Role values.
inline const QString kGroupRole = QStringLiteral("AXGroup");
inline const QString kStaticTextRole = QStringLiteral("AXStaticText");
// Element events an observer can ask for.
inline const QString kWindowCreated = QStringLiteral("AXWindowCreated");
inline const QString kUIElementDestroyed = QStringLiteral("AXUIElementDestroyed");
inline const QString kValueChanged = QStringLiteral("AXValueChanged");
inline const QString kFocusedUIElementChanged = QStringLiteral("AXFocusedUIElementChanged");
} // namespace ax

class AXUIElement {
public:
    virtual ~AXUIElement() = default;

    // The process that owns the element; nullopt when the request fails.
    virtual std::optional<qint32> pid() const = 0;
    // Reads one attribute. On success `out` holds its value.
    virtual AXError copyAttributeValue(const QString& attribute, AXAttributeValue& out) const = 0;
    // Bounds every later request to this element's process to `seconds`; set on the application
    // element it covers the whole process.
    virtual AXError setMessagingTimeout(double seconds) = 0;

    // An attribute counts as present only when the request succeeds and the value has the
    // expected type.
    std::optional<QString> stringAttribute(const QString& attribute) const;
    std::optional<QList<AXElement>> elementsAttribute(const QString& attribute) const;

    std::optional<QString> role() const { return stringAttribute(ax::kRole); }
    std::optional<QString> description() const { return stringAttribute(ax::kDescription); }
    std::optional<QString> value() const { return stringAttribute(ax::kValue); }
    std::optional<QList<AXElement>> children() const { return elementsAttribute(ax::kChildren); }
    std::optional<QList<AXElement>> windows() const { return elementsAttribute(ax::kWindows); }
};

// Watches the elements of one process. Events are delivered to the callback only while the
// observer is scheduled on the main loop, on the main thread.
class AccessibilityObserver {
public:
    using Callback = std::function<void(const AXElement& element, const QString& notification)>;

    virtual ~AccessibilityObserver() = default;
    virtual AXError addNotification(const AXElement& element, const QString& notification) = 0;
    virtual void addToMainLoop() = 0;
    virtual void removeFromMainLoop() = 0;
};

class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Whether the program may read other programs' element trees.
    virtual bool isProcessTrusted() = 0;
    // The same, asking the user for the permission when it is missing.
    virtual bool requestTrust() = 0;

    // The process id of the first running application with that bundle identifier.
    virtual std::optional<qint32> processIdForBundleId(const QString& bundleId);
    // The application element of a process (the root of its tree).
    virtual AXElement createApplication(qint32 pid);
    // An observer of the process's element events; nullptr (and an error in `error` when
    // given) when it cannot be created.
    virtual std::unique_ptr<AccessibilityObserver> createObserver(qint32 pid, AccessibilityObserver::Callback callback,
        AXError* error = nullptr);

    static Accessibility& shared();
    // Tests put a fake in place of the desktop implementation.
    static void setShared(std::unique_ptr<Accessibility> instance);
};

// The desktop implementation: no notification-centre process exists here, so lookups go to the
// workspace's running applications and find none; trust is granted.
class DesktopAccessibility : public Accessibility {
public:
    bool isProcessTrusted() override { return true; }
    bool requestTrust() override { return true; }
    std::optional<qint32> processIdForBundleId(const QString& bundleId) override;
};

} // namespace bc
