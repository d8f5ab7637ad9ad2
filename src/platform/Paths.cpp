#include "platform/Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace bc::paths {

QString dataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Brindlecast");
}

QString archiveDatabase() { return dataDir() + QStringLiteral("/cofra.db"); }

QString home() { return QDir::homePath(); }

QString inHome(const QString& relative) { return home() + u'/' + relative; }

QString usernotedDatabase()
{
    return inHome(QStringLiteral("Library/Group Containers/group.com.apple.usernoted/db2/db"));
}

QString legacyDatabaseFolder() { return inHome(QStringLiteral("Library/Application Support/NotificationCenter")); }

} // namespace bc::paths
