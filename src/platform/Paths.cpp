/*
 * Builds the program's file locations from the standard data location and the home folder, and
 * compares paths so that different spellings of one file are recognised. resolvedPath() resolves
 * symbolic links even for paths that do not exist yet, isSameFile() compares those resolved texts
 * and falls back to device and inode, and isDatabaseFile() runs that test for a database and each
 * SQLite companion name.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>

namespace bc::paths {

QString dataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Brindlecast");
}

QString archiveDatabase() { return dataDir() + QStringLiteral("/cofra.db"); }

QString home() { return QDir::homePath(); }

QString inHome(const QString& relative) { return home() + u'/' + relative; }

QString resolvedPath(const QString& path)
{
    // Each pass either returns a canonical path, follows one dangling link, or resolves the parent
    // folder recursively and keeps the missing name; e.g. /tmp/lnk/new.txt, with lnk leading to
    // /var/tmp and new.txt absent, becomes /var/tmp/new.txt.
    QString current = QFileInfo(path).absoluteFilePath();
    // A loop of dangling links ends after as many hops as the system itself follows.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(current);
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
        if (info.isSymLink()) {
            current = info.symLinkTarget();
            continue;
        }
        const QString folder = info.absolutePath();
        // Only the root is its own parent, which ends the recursion.
        if (folder == current)
            return QDir::cleanPath(current);
        const QString resolvedFolder = resolvedPath(folder);
        // A resolved folder of "/" already ends in a slash, so "x" under it gives "/x" and not
        // "//x".
        return resolvedFolder.endsWith(u'/') ? resolvedFolder + info.fileName()
                                             : resolvedFolder + u'/' + info.fileName();
    }
    return QDir::cleanPath(current);
}

namespace {

// The files SQLite keeps for a database: the file itself and its companions.
constexpr const char* kDatabaseFileSuffixes[] = { "", "-wal", "-shm", "-journal" };

bool sameFile(const QString& a, const QString& b)
{
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

bool isSameFile(const QString& file, const QString& path)
{
    const QString target = resolvedPath(path);
    // The text test covers files that do not exist, where stat() fails; the device and inode test
    // covers hard links, which resolve to different texts.
    return resolvedPath(file) == target || sameFile(file, target);
}

bool isDatabaseFile(const QString& database, const QString& path)
{
    // Companions are matched beside the database's own name and beside the file its links lead to,
    // since appending a suffix to each gives different names when the database is a link.
    const QString bases[] = { QFileInfo(database).absoluteFilePath(), resolvedPath(database) };
    for (const QString& base : bases) {
        for (const char* suffix : kDatabaseFileSuffixes) {
            if (isSameFile(base + QLatin1String(suffix), path))
                return true;
        }
    }
    return false;
}

QString usernotedDatabase()
{
    return inHome(QStringLiteral("Library/Group Containers/group.com.apple.usernoted/db2/db"));
}

bool isReadableFile(const QString& path)
{
    const QFileInfo info(path);
    // QFileInfo follows links, so a link to a readable regular file passes and a folder never
    // does.
    return info.isFile() && info.isReadable();
}

bool systemDatabaseReadable() { return isReadableFile(usernotedDatabase()); }

QString legacyDatabaseFolder() { return inHome(QStringLiteral("Library/Application Support/NotificationCenter")); }

} // namespace bc::paths
