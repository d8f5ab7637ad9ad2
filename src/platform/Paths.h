#pragma once
// Where Brindlecast keeps its files and where the system's notification databases lie.

#include <QString>

namespace bc::paths {

// ~/.local/share/Brindlecast (the data folder; not created here).
QString dataDir();
// dataDir() + "/cofra.db".
QString archiveDatabase();
// The user's home folder (honours $HOME).
QString home();
// home() + "/" + relative.
QString inHome(const QString& relative);
// The system notification database of the usernoted service.
QString usernotedDatabase();
// The folder that may hold the legacy notification database (first ".db" file in it).
QString legacyDatabaseFolder();

} // namespace bc::paths
