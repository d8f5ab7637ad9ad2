#pragma once
// Launch at login: registers and removes the program's login item, reports the outcome as one
// "[LaunchAgent]" line on standard output, and removes the launch-agent file an old version left
// in the home folder, once per run.

#include <QString>
#include <functional>
#include <memory>

namespace bc {

class LoginItemService;

class LaunchAgentManager {
public:
    using Printer = std::function<void(const QString& line)>;

    // printer empty: lines go to standard output.
    explicit LaunchAgentManager(std::unique_ptr<LoginItemService> service, Printer printer = {});
    ~LaunchAgentManager();

    // Created on first use, with the desktop's autostart service; that first use also removes
    // the legacy launch-agent file.
    static LaunchAgentManager& shared();
    // Tests: put an instance in place (its legacy file check runs here, as on first use).
    static void setShared(std::unique_ptr<LaunchAgentManager> instance);

    // ~/Library/LaunchAgents/ch.vorl.brindlecast.plist
    static QString legacyPlistPath();
    void removeLegacyPlist();

    void registerItem();
    void unregisterItem();
    // Read from the service on every call.
    bool isEnabled() const;

    LoginItemService& service() { return *m_service; }

private:
    void print(const QString& line) const;

    std::unique_ptr<LoginItemService> m_service;
    Printer m_printer;
};

} // namespace bc
