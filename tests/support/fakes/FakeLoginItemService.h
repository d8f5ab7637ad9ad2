#pragma once

#include "platform/LoginItemService.h"

#include <QString>
#include <optional>

namespace bc {

// For tests: a settable status, recorded calls, scripted errors.
class FakeLoginItemService final : public LoginItemService {
public:
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;
    Status status() override { return m_status; }

    void setStatus(Status s) { m_status = s; }
    // The next register / unregister call fails with this text (once).
    void failNextRegister(const QString& error) { m_registerError = error; }
    void failNextUnregister(const QString& error) { m_unregisterError = error; }
    int registerCalls() const { return m_registerCalls; }
    int unregisterCalls() const { return m_unregisterCalls; }

private:
    Status m_status = Status::notRegistered;
    std::optional<QString> m_registerError;
    std::optional<QString> m_unregisterError;
    int m_registerCalls = 0;
    int m_unregisterCalls = 0;
};

} // namespace bc
