#include "platform/SingleInstance.h"

#include "platform/Paths.h"
#include "platform/PrivateFile.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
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
// missing socket, or one that refuses (nobody listens on it any more), is no copy. A full queue
// leaves the connection pending: it belongs to a copy that has not taken its connections yet, and
// is asked again until it takes one or goes.
bool connectToOurs(QLocalSocket& socket, const QString& name, bool* foreign)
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
    *foreign = true;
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

// An exclusive lock on the file at `path`, waited for when another process holds it and held while
// this object lives; the file (0600) is made when missing and kept. A file that is not a regular
// file of this user (another account's, a link) is not locked: a lock another account could hold
// for ever must not stop the launch.
class SessionLock {
public:
    explicit SessionLock(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            ::close(std::exchange(m_fd, -1));
            return;
        }
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~SessionLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

private:
    int m_fd = -1;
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
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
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

bool SingleInstance::askRunningCopy(bool* foreign) const
{
    QLocalSocket socket;
    return connectToOurs(socket, m_name, foreign) && askToActivate(socket);
}

bool SingleInstance::claim()
{
    // Until this copy listens or has been answered, no other copy of the session asks, removes
    // or listens: otherwise two copies that both found no answer could each remove the socket
    // the other has just begun to listen on.
    const SessionLock oneClaimAtATime(lockFileName(m_name));
    // A server of another account is never ours to activate, nor to remove.
    bool foreign = false;
    if (askRunningCopy(&foreign))
        return false;
    beforeTakingOver();
    // No copy runs: a socket file left by a copy that crashed may still be there.
    if (!foreign)
        QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // The name is held by a socket that is not ours to remove, or by a copy that claimed
        // without the lock (its file could not be used).
        if (askRunningCopy(&foreign))
            return false;
        // Nothing to talk to and no socket of our own: run alone rather than not at all.
        return true;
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
