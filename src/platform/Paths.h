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
// The absolute path with every symbolic link resolved, also for a file that does not exist yet:
// a dangling link is followed to its target, a missing file keeps its name under its resolved
// folder. Two paths that name the same place resolve to the same text.
QString resolvedPath(const QString& path);
// Whether `path` names the file at `file` under any name: through symbolic links (also dangling
// ones and linked folders), "." and "..", or as the same file under another name (a hard link).
// Tells by path and file status only; never opens a file.
bool isSameFile(const QString& file, const QString& path);
// Whether `path` names the SQLite database at `database` or one of the files SQLite keeps beside
// it (-wal, -shm, -journal), under any name: through symbolic links (also dangling ones and
// linked folders), "." and "..", or as the same file under another name (a hard link). Tells by
// path and file status only; never opens a file.
bool isDatabaseFile(const QString& database, const QString& path);

// The system notification database of the usernoted service.
QString usernotedDatabase();
// The readability test of the settings and permission windows: an existing file this process
// may read.
bool isReadableFile(const QString& path);
// Whether the system notification database can be read: the sign that Full Disk Access is given.
bool systemDatabaseReadable();
// The folder that may hold the legacy notification database (first ".db" file in it).
QString legacyDatabaseFolder();

} // namespace bc::paths
