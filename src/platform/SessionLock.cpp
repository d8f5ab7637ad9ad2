#include "platform/SessionLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bc {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// See SessionLock::isFolderOfOurOwn.
bool folderIsOurOwn(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0);
}

// The lock file as this user's copies make it: a regular file of the user's, 0600, which no other
// account can open.
bool isOurLockFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0600;
}

// How long a copy waits for the folder while another process puts the lock file in place. A copy
// of ours holds the folder for a few system calls; a hold longer than this is someone else's.
constexpr int folderWaitMs = 2000;
// Rounds of finding the lock file changed under this copy before it gives up.
constexpr int lockRounds = 64;

} // namespace

bool SessionLock::isFolderOfOurOwn(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && folderIsOurOwn(st);
}

SessionLock::SessionLock(const QString& path) : m_path(path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    m_folder = slash > 0 ? path.left(slash) : QStringLiteral("/");
    m_base = QFile::encodeName(path.mid(slash + 1));
    m_dir = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dir < 0) {
        const int error = errno;
        fail(QStringLiteral("its folder %1 cannot be opened: %2").arg(m_folder, systemError(error)));
        return;
    }
    struct stat folder {};
    if (::fstat(m_dir, &folder) != 0) {
        const int error = errno;
        fail(QStringLiteral("its folder %1 cannot be looked at: %2").arg(m_folder, systemError(error)));
        return;
    }
    if (!folderIsOurOwn(folder)) {
        fail(folder.st_uid != ::geteuid()
                ? QStringLiteral("its folder %1 belongs to another account").arg(m_folder)
                : QStringLiteral("other accounts can replace what lies in its folder %1").arg(m_folder));
        return;
    }
    for (int round = 0; round < lockRounds; ++round) {
        if (lockOnce())
            return;
        if (!m_problem.isEmpty())
            return;
    }
    fail(QStringLiteral("it kept being replaced while this copy locked it"));
}

SessionLock::~SessionLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_dir >= 0)
        ::close(m_dir);
}

// One attempt: true once the file at the name is locked. False with no problem when the name held
// no lock file of ours, which has been put in place for the next attempt, or when it changed
// meanwhile.
bool SessionLock::lockOnce()
{
    struct stat st {};
    if (::fstatat(m_dir, m_base.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return fail(QStringLiteral("it cannot be looked at: %1").arg(systemError(errno)));
        return placeLockFile();
    }
    if (!isOurLockFile(st))
        return placeLockFile();
    const int fd = ::openat(m_dir, m_base.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // Gone or replaced between the look and the opening: the next attempt sees to it.
        if (::fstatat(m_dir, m_base.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !isOurLockFile(st))
            return false;
        return fail(QStringLiteral("it cannot be opened: %1").arg(systemError(error)));
    }
    if (::fstat(fd, &st) != 0 || !isOurLockFile(st)) {
        ::close(fd);
        return false;
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            ::close(fd);
            return fail(QStringLiteral("it cannot be locked: %1").arg(systemError(error)));
        }
    }
    // Locked; but only the file that is still at the name is the session's lock.
    struct stat now {};
    if (::fstatat(m_dir, m_base.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev
        || now.st_ino != st.st_ino) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

// Puts a new lock file of ours at the name, in the place of what stands there (nothing,
// another account's file, a link, a folder), and answers false so that the next attempt locks
// it; false with a problem when that cannot be done. The folder is locked meanwhile, and
// every copy places the file only this way: two copies that both found no file of ours there
// place one after the other, and the second finds the first one's file and keeps it, since
// that copy may hold its lock already.
bool SessionLock::placeLockFile()
{
    QDeadlineTimer deadline(folderWaitMs);
    while (::flock(m_dir, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK)
            return fail(QStringLiteral("its folder %1 cannot be locked: %2").arg(m_folder, systemError(error)));
        if (deadline.hasExpired())
            return fail(QStringLiteral("its folder %1 is held locked by another process").arg(m_folder));
        QThread::msleep(10);
    }
    const bool placed = placeLockFileWithFolderLocked();
    ::flock(m_dir, LOCK_UN);
    return placed;
}

bool SessionLock::placeLockFileWithFolderLocked()
{
    struct stat st {};
    if (::fstatat(m_dir, m_base.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (isOurLockFile(st))
            return false; // another copy placed it first: locked in the next attempt
        // A folder's contents are not ours to delete: it is moved aside, to an empty folder
        // made for it beside the name, which the move replaces. No copy of ours puts a file
        // at the name meanwhile: that takes the folder's lock.
        if (S_ISDIR(st.st_mode)) {
            QByteArray aside;
            for (int n = 1; aside.isEmpty() && n < 1000; ++n) {
                const QByteArray candidate = m_base + "-set-aside-" + QByteArray::number(n);
                if (::mkdirat(m_dir, candidate.constData(), 0700) == 0)
                    aside = candidate;
                else if (errno != EEXIST)
                    return failToReplace(errno);
            }
            if (aside.isEmpty())
                return failToReplace(EEXIST);
            if (::renameat(m_dir, m_base.constData(), m_dir, aside.constData()) != 0) {
                const int error = errno;
                ::unlinkat(m_dir, aside.constData(), AT_REMOVEDIR);
                return failToReplace(error);
            }
        }
    } else if (errno != ENOENT) {
        return fail(QStringLiteral("it cannot be looked at: %1").arg(systemError(errno)));
    }
    // The new file is made whole beside the name, then renamed to it: a rename replaces a
    // link or another account's file by its name and never follows it.
    QByteArray fresh;
    int fd = -1;
    for (int n = 1; fd < 0 && n < 1000; ++n) {
        fresh = m_base + ".new-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(n);
        fd = ::openat(m_dir, fresh.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return failToReplace(errno);
    }
    if (fd < 0)
        return failToReplace(EEXIST);
    const bool made = ::fchmod(fd, 0600) == 0 && ::renameat(m_dir, fresh.constData(), m_dir, m_base.constData()) == 0;
    const int error = errno;
    ::close(fd);
    if (!made) {
        ::unlinkat(m_dir, fresh.constData(), 0);
        return failToReplace(error);
    }
    return false;
}

bool SessionLock::failToReplace(int error)
{
    return fail(QStringLiteral("no file of this user can be put at its name: %1").arg(systemError(error)));
}

bool SessionLock::fail(const QString& why)
{
    m_problem = QStringLiteral("the lock file %1 cannot be used: %2").arg(m_path, why);
    return false;
}

} // namespace bc
