#pragma once
// A workspace for the Accessibility tests: a settable list of running applications; tests emit
// its sleep, wake, launch and termination signals themselves.

#include "platform/Workspace.h"

namespace bctest {

class AxTestWorkspace : public bc::Workspace {
    Q_OBJECT
public:
    QList<bc::RunningApp> apps;

    QList<bc::RunningApp> runningApps() override { return apps; }
    bool openUrl(const QUrl&) override { return false; }
    bool openApplication(const QString&) override { return false; }
    std::optional<QString> applicationPath(const QString&) override { return std::nullopt; }
    QIcon applicationIcon(const QString&) override { return {}; }
    void activateSelf() override {}
};

} // namespace bctest
