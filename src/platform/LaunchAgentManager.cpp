/*
 * Wraps a LoginItemService and turns each register or unregister outcome into one "[LaunchAgent]"
 * line, sent to the printer or to standard output. It also deletes the legacy plist whenever an
 * instance becomes the shared one. shared() builds the instance through SharedInstance with the
 * desktop service, and setShared() puts a given one in place; both run the plist cleanup.
 */
#include "platform/LaunchAgentManager.h"

#include "platform/LoginItemService.h"
#include "platform/Paths.h"
#include "platform/Shared.h"

#include <QFile>
#include <cstdio>

namespace bc {

LaunchAgentManager::LaunchAgentManager(std::unique_ptr<LoginItemService> service, Printer printer)
    : m_service(std::move(service)), m_printer(std::move(printer))
{
}

LaunchAgentManager::~LaunchAgentManager() = default;

LaunchAgentManager& LaunchAgentManager::shared()
{
    // The cleanup runs inside the factory, so it happens each time SharedInstance calls the
    // factory to make the instance.
    return SharedInstance<LaunchAgentManager>::get([] {
        auto m = std::make_unique<LaunchAgentManager>(std::make_unique<DesktopLoginItemService>());
        m->removeLegacyPlist();
        return m;
    });
}

void LaunchAgentManager::setShared(std::unique_ptr<LaunchAgentManager> instance)
{
    LaunchAgentManager* raw = instance.get();
    SharedInstance<LaunchAgentManager>::set(std::move(instance));
    // A null instance is accepted; there is then no file check.
    if (raw)
        raw->removeLegacyPlist();
}

QString LaunchAgentManager::legacyPlistPath()
{
    return paths::inHome(QStringLiteral("Library/LaunchAgents")) + QStringLiteral("/ch.vorl.brindlecast.plist");
}

void LaunchAgentManager::removeLegacyPlist()
{
    const QString path = legacyPlistPath();
    QFile file(path);
    // No file means nothing is printed.
    if (!file.exists())
        return;
    if (file.remove())
        print(QStringLiteral("[LaunchAgent] Removed legacy plist at ") + path);
    else
        print(QStringLiteral("[LaunchAgent] Could not remove legacy plist: ") + file.errorString());
}

void LaunchAgentManager::registerItem()
{
    // A returned message means failure; nullopt means success.
    if (auto error = m_service->registerItem())
        print(QStringLiteral("[LaunchAgent] register() failed: ") + *error);
    else
        print(QStringLiteral("[LaunchAgent] Registered with SMAppService"));
}

void LaunchAgentManager::unregisterItem()
{
    if (auto error = m_service->unregisterItem())
        print(QStringLiteral("[LaunchAgent] unregister() failed: ") + *error);
    else
        print(QStringLiteral("[LaunchAgent] Unregistered from SMAppService"));
}

bool LaunchAgentManager::isEnabled() const { return m_service->status() == LoginItemService::Status::enabled; }

void LaunchAgentManager::print(const QString& line) const
{
    if (m_printer) {
        m_printer(line);
        return;
    }
    // The newline goes with the line, and stdout is flushed each time, so lines show at once even
    // when output is piped.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace bc
