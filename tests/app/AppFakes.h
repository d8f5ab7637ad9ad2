#pragma once
// Fakes and helpers for the shell's tests.

#include "app/LaunchAgentManager.h"
#include "platform/Accessibility.h"
#include "platform/LoginItemService.h"
#include "platform/SystemSettings.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>
#include <memory>

namespace bctest {

class FakeAccessibility : public bc::Accessibility {
public:
    explicit FakeAccessibility(bool trusted) : trusted(trusted) {}
    bool isProcessTrusted() override { return trusted; }
    bool requestTrust() override
    {
        ++trustRequests;
        return trusted;
    }
    bool trusted;
    int trustRequests = 0;
};

// Installs a fake accessibility service and returns it (owned by the shared slot).
inline FakeAccessibility* installAccessibility(bool trusted)
{
    auto fake = std::make_unique<FakeAccessibility>(trusted);
    FakeAccessibility* raw = fake.get();
    bc::Accessibility::setShared(std::move(fake));
    return raw;
}

inline bc::FakeSystemSettings* installSystemSettings()
{
    auto fake = std::make_unique<bc::FakeSystemSettings>();
    auto* raw = fake.get();
    bc::SystemSettings::setShared(std::move(fake));
    return raw;
}

struct FakeAgent {
    bc::FakeLoginItemService* service = nullptr;
    std::shared_ptr<QStringList> lines = std::make_shared<QStringList>();
};

// Puts a login-item manager over a fake service in place; its printed lines are collected.
inline FakeAgent installFakeAgent()
{
    FakeAgent out;
    auto service = std::make_unique<bc::FakeLoginItemService>();
    out.service = service.get();
    auto lines = out.lines;
    bc::LaunchAgentManager::setShared(std::make_unique<bc::LaunchAgentManager>(std::move(service),
        [lines](const QString& line) { lines->append(line); }));
    return out;
}

// The visible top-level window with that title, if any.
inline QWidget* visibleWindowTitled(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    return nullptr;
}

} // namespace bctest
