#include "platform/SingleInstance.h"

#include "platform/Paths.h"
#include "platform/PrivateFile.h"
#include "platform/SessionLock.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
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
    if (runtime.startsWith(u'/') && SessionLock::isFolderOfOurOwn(runtime))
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
