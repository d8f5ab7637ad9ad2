#pragma once
// The workspace on a freedesktop system: applications from .desktop entries, icons from the icon
// theme, URLs through QDesktopServices, sleep and wake from logind when the system bus answers.

#include "platform/Workspace.h"

namespace bc {

class DesktopWorkspace : public Workspace {
    Q_OBJECT
public:
    explicit DesktopWorkspace(QObject* parent = nullptr);

    QList<RunningApp> runningApps() override { return {}; }
    bool openUrl(const QUrl& url) override;
    bool openApplication(const QString& bundleId) override;
    std::optional<QString> applicationPath(const QString& bundleId) override;
    QIcon applicationIcon(const QString& bundleId) override;
    void activateSelf() override;
    std::optional<QString> applicationPathForName(const QString& appName) override;
    QIcon iconForApplicationPath(const QString& path) override;
    bool openApplicationAtPath(const QString& path) override;
    QIcon genericApplicationIcon() override;
    bool openLink(const QString& link) override;
    // Asks the file manager on the session bus (org.freedesktop.FileManager1.ShowItems) when one
    // is running or can be started; else, or when it fails, opens the folder.
    void revealFile(const QString& path) override;

private slots:
    void onPrepareForSleep(bool sleeping);
};

} // namespace bc
