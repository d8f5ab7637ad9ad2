#include "platform/SingleInstance.h"

#include "platform/Paths.h"
#include "platform/PrivateFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace bc {

namespace {
constexpr int connectRetryMs = 50;
const QByteArray activateMessage = QByteArrayLiteral("activate\n");
const QByteArray activatedAnswer = QByteArrayLiteral("activated\n");
constexpr qint64 longestAnswer = 64;

// A folder for the socket that only this user can enter: created 0700 when missing; an existing
// one is used only when it is a real folder (not a link) of the user's, and is closed to others.
bool isPrivateFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 07777) != 0700 && ::chmod(name.constData(), 0700) != 0)
        return false;
    return true;
}

// Whether the other end of a connected local socket runs under this user.
bool peerIsThisUser(const QLocalSocket& socket)
{
    struct ucred peer {};
    socklen_t size = sizeof(peer);
    const auto fd = socket.socketDescriptor();
    return fd >= 0 && ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof(peer)
        && peer.uid == ::geteuid();
}

// Lets the event loop turn for a moment, so that a server of this same process can take its
// connections meanwhile.
void pauseTurningEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Connects to the server of that name; true when it takes the connection and is this user's. A
// missing socket, or one that refuses (nobody listens on it any more), is no copy, and neither is
// one that another account listens on. A full queue leaves the connection pending: it belongs to
// a copy that has not taken its connections yet, and is asked again until it takes one or goes.
bool connectToOurs(QLocalSocket& socket, const QString& name)
{
    for (;;) {
        socket.connectToServer(name);
        if (socket.state() != QLocalSocket::ConnectingState)
            break;
        socket.abort();
        pauseTurningEvents(connectRetryMs);
    }
    if (socket.state() != QLocalSocket::ConnectedState)
        return false;
    if (peerIsThisUser(socket))
        return true;
    socket.abort();
    return false;
}

// Asks the copy at the other end of the socket to come forward; true once it says it has. Waits
// as long as the connection stays open: a copy whose main thread is busy has the connection in its
// queue and answers when its event loop turns. A connection that closes unanswered is a copy that
// is gone: one killed a moment ago, whose queued connections the kernel closes with its socket.
// The event loop turns while waiting, so a server of this same process can answer too.
bool askToActivate(QLocalSocket& socket)
{
    socket.write(activateMessage);
    QEventLoop loop;
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        if (socket.canReadLine() || socket.bytesAvailable() >= longestAnswer)
            loop.quit();
    });
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    if (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const bool activated = socket.canReadLine() && socket.readLine(longestAnswer) == activatedAnswer;
    socket.abort();
    return activated;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder in which nobody but this user can place, replace or remove a name: a real folder of
// the user's that no other account may write in, or one with the sticky bit, where an entry of
// ours stays ours.
bool isFolderOfOurOwn(const struct stat& st)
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

// An exclusive lock on the file at `path`, waited for while another copy holds it and held while
// this object lives. The file is a private regular file of this user, made when missing and kept.
// Whatever else stands at that name (another account's file, a link, a folder, a pipe) is
// replaced by a new file of ours. Copies put a file at the name only with the folder locked, and
// only where none of ours is: so a file of ours, once there, stays the session's lock (in a folder
// of the user's own nobody else can remove it), and every copy locks that same file. A link is
// never followed and a file of another account never locked, so nobody else can hold the launch
// up. When the lock cannot be had (the folder is another account's, nothing can be made in it),
// held() is false and problem() says why.
class SessionLock {
public:
    explicit SessionLock(const QString& path) : m_path(path)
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
        if (!isFolderOfOurOwn(folder)) {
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
    ~SessionLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_dir >= 0)
            ::close(m_dir);
    }
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    bool held() const { return m_fd >= 0; }
    // Why the lock is not held, in a sentence; empty when it is.
    QString problem() const { return m_problem; }

private:
    // One attempt: true once the file at the name is locked. False with no problem when the
    // name held no lock file of ours, which has been put in place for the next attempt, or when
    // it changed meanwhile.
    bool lockOnce()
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
    bool placeLockFile()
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

    bool placeLockFileWithFolderLocked()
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

    bool failToReplace(int error)
    {
        return fail(QStringLiteral("no file of this user can be put at its name: %1").arg(systemError(error)));
    }

    bool fail(const QString& why)
    {
        m_problem = QStringLiteral("The lock file %1 cannot be used: %2.").arg(m_path, why);
        return false;
    }

    QString m_path;
    QString m_folder;
    QByteArray m_base;
    int m_dir = -1;
    int m_fd = -1;
    QString m_problem;
};

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_name(serverName.isEmpty() ? defaultServerName() : std::move(serverName))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName()
{
    const QString name = QStringLiteral("%1.%2").arg(QLatin1String(bundleIdentifier)).arg(::getuid());
    // The runtime folder only when it is really the user's: the lock beside the socket needs a
    // folder nobody else can place a name in.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime.startsWith(u'/') && ::lstat(QFile::encodeName(runtime).constData(), &st) == 0 && isFolderOfOurOwn(st))
        return runtime + u'/' + name;
    // The temporary folder is shared by every account: the socket goes into a folder of our own.
    const QString folder
        = QDir::tempPath() + QStringLiteral("/%1-%2").arg(QLatin1String(bundleIdentifier)).arg(::geteuid());
    if (isPrivateFolder(folder))
        return folder + u'/' + name;
    // Another account took that name first: the data folder is ours alone.
    PrivateFile::makeFolder(paths::dataDir());
    return paths::dataDir() + u'/' + name;
}

QString SingleInstance::lockFileName(const QString& serverName)
{
    // Where QLocalServer puts a socket of that name.
    const QString socket = serverName.startsWith(u'/') ? serverName : QDir::tempPath() + u'/' + serverName;
    return socket + QStringLiteral(".lock");
}

bool SingleInstance::askRunningCopy() const
{
    QLocalSocket socket;
    return connectToOurs(socket, m_name) && askToActivate(socket);
}

bool SingleInstance::claim()
{
    m_problem.clear();
    // Until this copy listens or has been answered, no other copy of the session asks, removes
    // or listens: otherwise two copies that both found no answer could each remove the socket
    // the other has just begun to listen on.
    const SessionLock oneClaimAtATime(lockFileName(m_name));
    // Asking needs no lock: a running copy is brought forward even when the lock cannot be had.
    if (askRunningCopy())
        return false;
    if (!oneClaimAtATime.held()) {
        // Taking over without the lock would let a copy started now take over as well.
        m_problem = QStringLiteral("No copy of Brindlecast answers, and this one cannot make sure it is the only one "
                                   "to start. %1")
                        .arg(oneClaimAtATime.problem());
        return false;
    }
    beforeTakingOver();
    // No copy of ours runs. What holds the name is a socket left by a copy that crashed, or one
    // of another account, which is never ours to talk to; the folder is the user's own (the lock
    // needs one), so the name is ours to take.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // No later copy could find this one: it does not run rather than run unseen.
        m_problem = QStringLiteral("Brindlecast cannot listen at %1, where a later copy would look for it: %2.")
                        .arg(m_name, m_server->errorString());
        delete std::exchange(m_server, nullptr);
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto handle = [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine().trimmed() == "activate") {
                    // The answer first: the asking copy waits for it before it leaves.
                    socket->write(activatedAnswer);
                    socket->flush();
                    emit activateRequested();
                }
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        handle();
    }
}

} // namespace bc
