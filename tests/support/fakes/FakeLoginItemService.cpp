/*
 * Fakes login-item registration: each call is counted, a scripted error is returned once and then
 * cleared, and only a call that succeeds changes the status.
 */
#include "support/fakes/FakeLoginItemService.h"

#include <utility>

namespace bc {

std::optional<QString> FakeLoginItemService::registerItem()
{
    ++m_registerCalls;
    // std::exchange clears the error, so only this call fails, and the status stays as it was.
    if (auto e = std::exchange(m_registerError, std::nullopt))
        return e;
    m_status = Status::enabled;
    return std::nullopt;
}

std::optional<QString> FakeLoginItemService::unregisterItem()
{
    ++m_unregisterCalls;
    if (auto e = std::exchange(m_unregisterError, std::nullopt))
        return e;
    m_status = Status::notRegistered;
    return std::nullopt;
}

} // namespace bc
