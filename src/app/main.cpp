// Brindlecast: a tray application that keeps a searchable archive of desktop notifications.

#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "store/PreferencesStore.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brindlecast"));
    QApplication::setOrganizationDomain(QStringLiteral("kiv.com"));
    QApplication::setApplicationVersion(QStringLiteral(BRINDLE_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    auto& store = bc::CofraStore::shared();
    auto& prefs = bc::PreferencesStore::shared();
    QTextStream(stdout) << "Brindlecast " << BRINDLE_VERSION << ": archive " << store.dbPath() << " ("
                        << store.count() << " notifications), appearance " << prefs.appearanceMode() << "\n";
    return app.exec();
}
