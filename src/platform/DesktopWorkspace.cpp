#include "platform/DesktopWorkspace.h"

#include "platform/Shared.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

namespace bc {

namespace {

// A bundle identifier names a desktop entry "<id>.desktop"; only plain identifier characters
// may take part in a path.
bool isSafeId(const QString& id)
{
    if (id.isEmpty() || id.size() > 255 || id.contains(QLatin1String("..")))
        return false;
    for (QChar c : id)
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_'))
            return false;
    return true;
}

std::optional<QString> desktopEntry(const QString& bundleId)
{
    if (!isSafeId(bundleId))
        return std::nullopt;
    const QString found = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, bundleId + QStringLiteral(".desktop"));
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

} // namespace

Workspace& Workspace::shared()
{
    return SharedInstance<Workspace>::get([] { return std::make_unique<DesktopWorkspace>(); });
}

void Workspace::setShared(std::unique_ptr<Workspace> instance) { SharedInstance<Workspace>::set(std::move(instance)); }

DesktopWorkspace::DesktopWorkspace(QObject* parent) : Workspace(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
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
    QSettings desktop(*entry, QSettings::IniFormat);
    const QString icon = desktop.value(QStringLiteral("Desktop Entry/Icon")).toString();
    if (icon.isEmpty())
        return {};
    if (QFileInfo(icon).isAbsolute())
        return QIcon(icon);
    return QIcon::fromTheme(icon);
}

void DesktopWorkspace::activateSelf()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) {
            w->raise();
            w->activateWindow();
        }
}

} // namespace bc
