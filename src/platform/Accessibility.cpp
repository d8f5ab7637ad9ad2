#include "platform/Accessibility.h"

#include "platform/Shared.h"

namespace bc {

Accessibility& Accessibility::shared()
{
    return SharedInstance<Accessibility>::get([] { return std::make_unique<DesktopAccessibility>(); });
}

void Accessibility::setShared(std::unique_ptr<Accessibility> instance)
{
    SharedInstance<Accessibility>::set(std::move(instance));
}

} // namespace bc
