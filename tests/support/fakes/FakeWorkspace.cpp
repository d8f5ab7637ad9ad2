/*
 * Fakes the desktop workspace with settable lists of installed and running applications and a log
 * of every call. One mutex guards all state: each overridden method takes it, logs the call
 * through record(), and answers from the installed list by bundle id, by name, or by the path that
 * pathOf() derives. The accessors return copies taken under the lock through locked().
 * clearCalls() empties every log but keeps the installed and running lists, the generic icon and
 * the openUrl result.
 */
#include "support/fakes/FakeWorkspace.h"

namespace bc {

FakeWorkspace::FakeWorkspace(QObject* parent) : Workspace(parent) {}

QString FakeWorkspace::pathOf(const InstalledApp& app)
{
    if (!app.path.isEmpty())
        return app.path;
    // With no path set, bundle id "org.example.Editor" gives
    // "/fake/applications/org.example.Editor.desktop"; without a bundle id the name takes its
    // place.
    return QStringLiteral("/fake/applications/") + (app.bundleId.isEmpty() ? app.name : app.bundleId)
        + QStringLiteral(".desktop");
}

const FakeWorkspace::InstalledApp* FakeWorkspace::installedWithId(const QString& bundleId) const
{
    // An empty id never matches, so an app known only by its name cannot be found by id.
    if (bundleId.isEmpty())
        return nullptr;
    for (const auto& app : m_apps)
        if (app.bundleId == bundleId)
            return &app;
    return nullptr;
}

// Takes no lock of its own: every caller already holds the non-recursive mutex.
void FakeWorkspace::record(const QString& method, const QString& argument)
{
    m_calls.append(method + u'(' + argument + u')');
}

void FakeWorkspace::setInstalledApps(const QList<InstalledApp>& apps)
{
    std::lock_guard lock(m_mutex);
    m_apps = apps;
}

void FakeWorkspace::addInstalledApp(const InstalledApp& app)
{
    std::lock_guard lock(m_mutex);
    m_apps.append(app);
}

void FakeWorkspace::setRunningApps(const QList<RunningApp>& apps)
{
    std::lock_guard lock(m_mutex);
    m_running = apps;
}

void FakeWorkspace::setGenericIcon(const QIcon& icon)
{
    std::lock_guard lock(m_mutex);
    m_generic = icon;
}

void FakeWorkspace::setOpenUrlResult(bool ok)
{
    std::lock_guard lock(m_mutex);
    m_openUrlResult = ok;
}

QList<RunningApp> FakeWorkspace::runningApps()
{
    std::lock_guard lock(m_mutex);
    record(QStringLiteral("runningApps"), {});
    return m_running;
}

bool FakeWorkspace::openUrl(const QUrl& url)
{
    std::lock_guard lock(m_mutex);
    // The log keeps the fully encoded form of the URL.
    record(QStringLiteral("openUrl"), url.toString(QUrl::FullyEncoded));
    m_openedUrls.append(url);
    return m_openUrlResult;
}

bool FakeWorkspace::openLink(const QString& link)
{
    std::lock_guard lock(m_mutex);
    record(QStringLiteral("openLink"), link);
    m_openedLinks.append(link);
    // Links get the same scripted answer as openUrl.
    return m_openUrlResult;
}

QStringList FakeWorkspace::openedLinks() const { return locked(m_openedLinks); }

void FakeWorkspace::revealFile(const QString& path)
{
    std::lock_guard lock(m_mutex);
    record(QStringLiteral("revealFile"), path);
    m_revealedFiles.append(path);
}

QStringList FakeWorkspace::revealedFiles() const { return locked(m_revealedFiles); }

bool FakeWorkspace::openApplication(const QString& bundleId)
{
    std::lock_guard lock(m_mutex);
    record(QStringLiteral("openApplication"), bundleId);
    // Only installed bundle ids open; a failed attempt still shows in calls() but not in
    // openedApplications().
    if (!installedWithId(bundleId))
        return false;
    m_openedApps.append(bundleId);
    return true;
}

std::optional<QString> FakeWorkspace::applicationPath(const QString& bundleId)
{
    std::lock_guard lock(m_mutex);
    record(QStringLiteral("applicationPath"), bundleId);
    // The lookup is logged before matching, so misses appear as well.
    m_pathLookups.append(bundleId);
    if (const InstalledApp* app = installedWithId(bundleId))
        return pathOf(*app);
    return std::nullopt;
}

QIcon FakeWorkspace::applicationIcon(const QString& bundleId)
{
    std::lock_guard lock(m_mutex);
    record(QStringLiteral("applicationIcon"), bundleId);
    // Bundle ids and, in iconForApplicationPath, paths share this one log.
    m_iconLookups.append(bundleId);
    if (const InstalledApp* app = installedWithId(bundleId))
        return app->icon;
    return {};
}

void FakeWorkspace::activateSelf()
{
    std::lock_guard lock(m_mutex);
    record(QStringLiteral("activateSelf"), {});
    ++m_activateSelf;
}

std::optional<QString> FakeWorkspace::applicationPathForName(const QString& appName)
{
    std::lock_guard lock(m_mutex);
    record(QStringLiteral("applicationPathForName"), appName);
    m_nameLookups.append(appName);
    // The first app with that name wins, and an empty name never matches.
    for (const auto& app : m_apps)
        if (!appName.isEmpty() && app.name == appName)
            return pathOf(app);
    return std::nullopt;
}

QIcon FakeWorkspace::iconForApplicationPath(const QString& path)
{
    std::lock_guard lock(m_mutex);
    record(QStringLiteral("iconForApplicationPath"), path);
    m_iconLookups.append(path);
    for (const auto& app : m_apps)
        if (pathOf(app) == path)
            return app.icon;
    return {};
}

bool FakeWorkspace::openApplicationAtPath(const QString& path)
{
    std::lock_guard lock(m_mutex);
    record(QStringLiteral("openApplicationAtPath"), path);
    for (const auto& app : m_apps)
        if (pathOf(app) == path) {
            m_openedPaths.append(path);
            return true;
        }
    return false;
}

QIcon FakeWorkspace::genericApplicationIcon()
{
    std::lock_guard lock(m_mutex);
    record(QStringLiteral("genericApplicationIcon"), {});
    return m_generic;
}

QList<QUrl> FakeWorkspace::openedUrls() const { return locked(m_openedUrls); }
QStringList FakeWorkspace::openedApplications() const { return locked(m_openedApps); }
QStringList FakeWorkspace::openedPaths() const { return locked(m_openedPaths); }
QStringList FakeWorkspace::pathLookups() const { return locked(m_pathLookups); }
QStringList FakeWorkspace::nameLookups() const { return locked(m_nameLookups); }
QStringList FakeWorkspace::iconLookups() const { return locked(m_iconLookups); }
int FakeWorkspace::activateSelfCount() const { return locked(m_activateSelf); }
QStringList FakeWorkspace::calls() const { return locked(m_calls); }

// Only the logs and the activateSelf count are reset; the scripted applications, icon and openUrl
// result stay.
void FakeWorkspace::clearCalls()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
    m_openedUrls.clear();
    m_openedLinks.clear();
    m_revealedFiles.clear();
    m_openedApps.clear();
    m_openedPaths.clear();
    m_pathLookups.clear();
    m_nameLookups.clear();
    m_iconLookups.clear();
    m_activateSelf = 0;
}

} // namespace bc
