#pragma once
// Our stand-in for the desktop's accessibility service: whether this program is trusted to read
// other programs' element trees, and the request for that trust. The element tree and observers
// of the notification-centre process extend this interface.

#include <memory>

namespace bc {

class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Whether the program may read other programs' element trees.
    virtual bool isProcessTrusted() = 0;
    // The same, asking the user for the permission when it is missing.
    virtual bool requestTrust() = 0;

    static Accessibility& shared();
    // Tests put a fake in place of the desktop implementation.
    static void setShared(std::unique_ptr<Accessibility> instance);
};

// The desktop implementation: no notification-centre process exists here; trust is granted.
class DesktopAccessibility : public Accessibility {
public:
    bool isProcessTrusted() override { return true; }
    bool requestTrust() override { return true; }
};

} // namespace bc
