#pragma once
// A workspace for tests: a settable list of installed and running applications, every call
// recorded, and the signals fired on request. Safe to call from worker threads.

#include "platform/Workspace.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <mutex>

namespace bc {

class FakeWorkspace : public Workspace {
    Q_OBJECT
public:
    struct InstalledApp {
        QString bundleId; // may be empty: an app known only by its name
        QString name;
        QString path;     // where it is installed; made up from the id or name when empty
        QIcon icon;
    };

    explicit FakeWorkspace(QObject* parent = nullptr);

    // The installed applications (replaces the list).
    void setInstalledApps(const QList<InstalledApp>& apps);
    void addInstalledApp(const InstalledApp& app);
    void setRunningApps(const QList<RunningApp>& apps);
    void setGenericIcon(const QIcon& icon);
    // What openUrl answers (true by default).
    void setOpenUrlResult(bool ok);

    QList<RunningApp> runningApps() override;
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
    void revealFile(const QString& path) override;

    // Recorded calls, in order.
    QList<QUrl> openedUrls() const;
    QStringList openedLinks() const;         // texts given to openLink
    QStringList revealedFiles() const;       // paths given to revealFile
    QStringList openedApplications() const;  // bundle ids given to openApplication
    QStringList openedPaths() const;         // paths given to openApplicationAtPath
    QStringList pathLookups() const;         // bundle ids given to applicationPath
    QStringList nameLookups() const;         // names given to applicationPathForName
    QStringList iconLookups() const;         // bundle ids and paths whose icon was asked for
    int activateSelfCount() const;
    // Every call of any kind, as "method(argument)".
    QStringList calls() const;
    void clearCalls();

    // Fire the workspace signals.
    void fireWillSleep() { emit willSleep(); }
    void fireDidWake() { emit didWake(); }
    void fireAppLaunched(const RunningApp& app) { emit appLaunched(app); }
    void fireAppTerminated(const RunningApp& app) { emit appTerminated(app); }

private:
    void record(const QString& method, const QString& argument);
    static QString pathOf(const InstalledApp& app);
    // The first installed app with this (non-empty) bundle id; the caller holds the lock.
    const InstalledApp* installedWithId(const QString& bundleId) const;
    // A copy of a recorded list, taken under the lock.
    template <typename T>
    T locked(const T& member) const
    {
        std::lock_guard lock(m_mutex);
        return member;
    }

    mutable std::mutex m_mutex;
    QList<InstalledApp> m_apps;
    QList<RunningApp> m_running;
    QIcon m_generic;
    bool m_openUrlResult = true;
    QList<QUrl> m_openedUrls;
    QStringList m_openedLinks;
    QStringList m_revealedFiles;
    QStringList m_openedApps;
    QStringList m_openedPaths;
    QStringList m_pathLookups;
    QStringList m_nameLookups;
    QStringList m_iconLookups;
    QStringList m_calls;
    int m_activateSelf = 0;
};

} // namespace bc
