/*
 * Keeps the program's files and folders private to the user running it: missing folders are
 * created 0700, and modes are changed only on paths that user owns. Every check goes through
 * stat(), which follows symbolic links, so a link is judged by what it leads to.
 */
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace bc::privateFiles {

namespace {

bool statOf(const QString& path, struct stat& st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

bool ownedByUser(const QString& path)
{
    struct stat st {};
    return statOf(path, st) && st.st_uid == ::geteuid();
}

bool makeFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    struct stat st {};
    if (statOf(clean, st)) {
        if (!S_ISDIR(st.st_mode))
            return false;
        if (st.st_uid == ::geteuid() && (st.st_mode & 077))
            ::chmod(QFile::encodeName(clean).constData(), st.st_mode & 0700);
        return true;
    }
    // Each missing folder from the top down, so none of them is ever more open than 0700.
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    QString prefix;
    for (const QString& part : parts) {
        prefix += u'/' + part;
        // EEXIST lets ancestors that already exist, such as the home folder, pass on to the next
        // level.
        if (::mkdir(QFile::encodeName(prefix).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // Success is judged by what exists afterwards, not by the mkdir results.
    return statOf(clean, st) && S_ISDIR(st.st_mode);
}

bool setMode(const QString& path, unsigned mode)
{
    return ownedByUser(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace bc::privateFiles
