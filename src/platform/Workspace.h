#pragma once
// Our stand-in for the desktop workspace: running applications, sleep and wake, opening URLs
// and applications, and application icons. Nothing here ever goes through a shell.

#include <QIcon>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace bc {

struct RunningApp {
    QString bundleId;
    QString localizedName;
    qint64 pid = 0;
    QIcon icon; // may be null
};

class Workspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Workspace() override = default;

    virtual QList<RunningApp> runningApps() = 0;
    // Opens a URL with the desktop's handler; false when nothing could open it.
    virtual bool openUrl(const QUrl& url) = 0;
    // Starts the application with that identifier; false when none is installed.
    virtual bool openApplication(const QString& bundleId) = 0;
    // Where the application with that identifier is installed (its desktop entry), if anywhere.
    virtual std::optional<QString> applicationPath(const QString& bundleId) = 0;
    // The application's icon, or a null icon when none is known.
    virtual QIcon applicationIcon(const QString& bundleId) = 0;
    // Brings this program's windows forward.
    virtual void activateSelf() = 0;

    // Where an installed application with exactly this display name is. The name is compared as
    // data with the names the desktop knows; it never becomes part of a path.
    virtual std::optional<QString> applicationPathForName(const QString& /*appName*/) { return std::nullopt; }
    // The icon of the application at a path given by applicationPath or applicationPathForName.
    virtual QIcon iconForApplicationPath(const QString& /*path*/) { return {}; }
    // Starts (or brings forward) the application at such a path; false when it could not start.
    virtual bool openApplicationAtPath(const QString& /*path*/) { return false; }
    // The desktop's icon for applications in general; may be null.
    virtual QIcon genericApplicationIcon() { return {}; }
    // Opens a link given as text, exactly as written (a URL parser would rewrite some links:
    // "calshow://1700000000" as an IPv4 host). False when nothing could open it.
    virtual bool openLink(const QString& link) { return openUrl(QUrl(link)); }
    // Shows a file in the desktop's file manager, selected where the file manager can do that,
    // else opens the folder that holds it. Returns at once.
    virtual void revealFile(const QString& path);

    static Workspace& shared();
    static void setShared(std::unique_ptr<Workspace> instance);

signals:
    void willSleep();
    void didWake();
    void appLaunched(const bc::RunningApp& app);
    void appTerminated(const bc::RunningApp& app);
};

} // namespace bc
