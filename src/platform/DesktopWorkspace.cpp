/*
 * Carries out Workspace on a freedesktop desktop. An application identifier is checked, located as
 * "<id>.desktop" in the application folders, read for its [Desktop Entry] keys and launched
 * through gio. Links go to xdg-open, and folders to QDesktopServices. Revealing a file asks the
 * FileManager1 D-Bus service to select it and falls back to opening the containing folder. The
 * login manager's PrepareForSleep signal on the system bus becomes willSleep() and didWake().
 */
#include "platform/DesktopWorkspace.h"

#include "platform/Shared.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

namespace bc {

namespace {

// A bundle identifier names a desktop entry "<id>.desktop"; only plain identifier characters
// may take part in a path.
bool isSafeId(const QString& id)
{
    // ".." is refused outright, so "a..b" fails even though its characters pass; single dots stay
    // allowed, as in "org.example.App".
    if (id.isEmpty() || id.size() > 255 || id.contains(QLatin1String("..")))
        return false;
    // isLetterOrNumber() accepts any Unicode letter or digit, not only ASCII; a slash or a space
    // fails.
    for (QChar c : id)
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_'))
            return false;
    return true;
}

std::optional<QString> desktopEntry(const QString& bundleId)
{
    if (!isSafeId(bundleId))
        return std::nullopt;
    // locate() returns the first match in the locations' order of precedence, or an empty string
    // when no location has the file.
    const QString found = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, bundleId + QStringLiteral(".desktop"));
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

// The plain keys of the [Desktop Entry] group of a desktop entry (localised keys are skipped).
QHash<QString, QString> readDesktopEntry(const QString& path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    // A file that cannot be read, or one over 1 MiB, gives no keys, and every lookup by the
    // callers then comes back empty.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 1024 * 1024)
        return keys;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Each group header switches reading on or off, so the keys of later groups, such as
            // actions, are skipped.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines with no "=" and lines that start with it (eq is -1 or 0).
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!keys.contains(key))
            keys.insert(key, line.mid(eq + 1).trimmed());
    }
    return keys;
}

bool isDesktopEntryFile(const QString& path)
{
    const QFileInfo info(path);
    // The suffix check is case-sensitive: "App.DESKTOP" is refused, and so is a relative path.
    return info.isAbsolute() && info.isFile() && info.suffix() == QLatin1String("desktop");
}

QIcon iconOfEntry(const QString& path)
{
    const QString icon = readDesktopEntry(path).value(QStringLiteral("Icon"));
    if (icon.isEmpty())
        return {};
    // An absolute Icon value is a file; anything else is a theme icon name.
    if (QFileInfo(icon).isAbsolute())
        return QIcon(icon);
    return QIcon::fromTheme(icon);
}

} // namespace

Workspace& Workspace::shared()
{
    return SharedInstance<Workspace>::get([] { return std::make_unique<DesktopWorkspace>(); });
}

void Workspace::setShared(std::unique_ptr<Workspace> instance) { SharedInstance<Workspace>::set(std::move(instance)); }

void Workspace::revealFile(const QString& path) { openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())); }

DesktopWorkspace::DesktopWorkspace(QObject* parent) : Workspace(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // Without a system bus, no sleep or wake signals ever arrive.
    if (bus.isConnected())
        bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
            SLOT(onPrepareForSleep(bool)));
}

void DesktopWorkspace::onPrepareForSleep(bool sleeping)
{
    if (sleeping)
        emit willSleep();
    else
        emit didWake();
}

bool DesktopWorkspace::openUrl(const QUrl& url) { return url.isValid() && QDesktopServices::openUrl(url); }

bool DesktopWorkspace::openApplication(const QString& bundleId)
{
    const auto entry = desktopEntry(bundleId);
    if (!entry)
        return false;
    // gio launches a desktop entry by its file, with no shell in between.
    return QProcess::startDetached(QStringLiteral("gio"), { QStringLiteral("launch"), *entry });
}

std::optional<QString> DesktopWorkspace::applicationPath(const QString& bundleId) { return desktopEntry(bundleId); }

QIcon DesktopWorkspace::applicationIcon(const QString& bundleId)
{
    const auto entry = desktopEntry(bundleId);
    if (!entry)
        return {};
    return iconOfEntry(*entry);
}

std::optional<QString> DesktopWorkspace::applicationPathForName(const QString& appName)
{
    if (appName.isEmpty())
        return std::nullopt;
    // Every application folder in order of precedence; the first entry with that exact name wins.
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        // Subfolders are searched too. Sorting each folder's files makes the pick the same on
        // every run when two entries share a name.
        QDirIterator it(dir, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files.append(it.next());
        files.sort();
        for (const QString& file : files) {
            const auto keys = readDesktopEntry(file);
            if (keys.value(QStringLiteral("Type")) == QLatin1String("Application")
                && keys.value(QStringLiteral("Name")) == appName)
                return file;
        }
    }
    return std::nullopt;
}

QIcon DesktopWorkspace::iconForApplicationPath(const QString& path)
{
    if (!isDesktopEntryFile(path))
        return {};
    return iconOfEntry(path);
}

bool DesktopWorkspace::openApplicationAtPath(const QString& path)
{
    if (!isDesktopEntryFile(path))
        return false;
    return QProcess::startDetached(QStringLiteral("gio"), { QStringLiteral("launch"), path });
}

QIcon DesktopWorkspace::genericApplicationIcon()
{
    QIcon icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("application-default-icon"));
    return icon;
}

bool DesktopWorkspace::openLink(const QString& link)
{
    // Handed over as one argument, never through a shell; a link always starts with its scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    // A link that does not start with a scheme, such as a bare path or text beginning with "-", is
    // refused, so xdg-open never takes it as an option.
    if (!scheme.match(link).hasMatch())
        return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), { link });
}

void DesktopWorkspace::revealFile(const QString& path)
{
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    // Both calls block on the session bus. A service that is only activatable still counts, since
    // the call below starts it.
    const bool fileManager = names
        && (names->isServiceRegistered(service).value() || names->activatableServiceNames().value().contains(service));
    if (!fileManager) {
        Workspace::revealFile(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
        service, QStringLiteral("ShowItems"));
    // ShowItems takes the URIs of the files to select and a startup id, which is left empty here.
    call << QStringList { QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) } << QString();
    // The call times out after 10000 ms; the watcher belongs to this object and is deleted once
    // the call has finished.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, folder](QDBusPendingCallWatcher* w) {
        // A failed or timed-out call opens the folder instead, so the user still lands next to the
        // file.
        if (w->isError())
            openUrl(folder);
        w->deleteLater();
    });
}

void DesktopWorkspace::activateSelf()
{
    // Raises and activates each visible top-level window in turn; hidden ones stay hidden.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) {
            w->raise();
            w->activateWindow();
        }
}

} // namespace bc
