/*
 * Gives the program one shared SystemSettings through SharedInstance, whose factory here makes the
 * desktop variant and which setShared can replace. The desktop variant tries a fixed list of
 * settings programs in order and starts the first one found on the executable path, detached. Only
 * the GNOME program is given a page; the others open at their main window.
 */
#include "platform/SystemSettings.h"

#include "platform/Shared.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace bc {

SystemSettings& SystemSettings::shared()
{
    return SharedInstance<SystemSettings>::get([] { return std::make_unique<DesktopSystemSettings>(); });
}

void SystemSettings::setShared(std::unique_ptr<SystemSettings> instance)
{
    SharedInstance<SystemSettings>::set(std::move(instance));
}

bool DesktopSystemSettings::openPane(Pane pane)
{
    struct Candidate {
        const char* program;
        QStringList arguments;
    };
    // The privacy pages come closest to both permissions on the common desktops.
    const QString gnomePage = pane == Pane::accessibility ? QStringLiteral("universal-access") : QStringLiteral("privacy");
    const QList<Candidate> candidates = {
        { "gnome-control-center", { gnomePage } },
        { "systemsettings", {} },
        { "xfce4-settings-manager", {} },
    };
    for (const Candidate& c : candidates) {
        const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(c.program));
        // A program that is installed but fails to start falls through to the next candidate
        // rather than ending the search.
        if (!exe.isEmpty() && QProcess::startDetached(exe, c.arguments))
            return true;
    }
    return false;
}

} // namespace bc
