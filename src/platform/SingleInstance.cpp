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
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bc {

namespace {
constexpr int connectRetryMs = 50;
const QByteArray activateMessage = QByteArrayLiteral("activate\n");
const QByteArray activatedAnswer = QByteArrayLiteral("activated\n");
constexpr qint64 longestAnswer = 64;

// The longest name a local socket can have here: its address holds 108 bytes, the closing zero
// among them, but QLocalServer and QLocalSocket refuse a name of 107 bytes as well.
constexpr qsizetype longestSocketName = qsizetype(sizeof(sockaddr_un::sun_path)) - 2;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// One place where a copy may listen.
struct Place {
    QString name;           // the socket's path
    bool checked = false;   // a default place, taken only where a socket can work; a name given is taken as it is
    bool ownFolder = false; // its folder is made for the socket alone, private (0700)
    QString dataFolder {};  // the program's data folder, made first (0700) when missing, which holds that folder
};

QString folderOf(const QString& name)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    return slash > 0 ? name.left(slash) : QStringLiteral("/");
}

// The default places in the order every copy of the user tries them; it depends on the
// environment alone, so every copy computes the same.
std::vector<Place> defaultPlaces()
{
    const QString name = QStringLiteral("%1.%2").arg(QLatin1String(SingleInstance::bundleIdentifier)).arg(::getuid());
    std::vector<Place> places;
    // The runtime folder, the user's own for the session.
    const QString runtime = QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    if (runtime.startsWith(u'/'))
        places.push_back({ .name = runtime + u'/' + name, .checked = true });
    // The temporary folder is shared by every account: the socket goes into a folder of our own.
    places.push_back({ .name = QDir::tempPath()
            + QStringLiteral("/%1-%2/").arg(QLatin1String(SingleInstance::bundleIdentifier)).arg(::geteuid()) + name,
        .checked = true,
        .ownFolder = true });
    // The data folder is the user's alone. Short names there, for a home folder that lies deep.
    const QString data = paths::dataDir();
    places.push_back({ .name = data + QStringLiteral("/run/socket"), .checked = true, .ownFolder = true, .dataFolder = data });
    return places;
}

// Makes the folder one for the socket that only this user can enter: created 0700 when missing;
// an existing one is used only when it is a real folder (not a link) of the user's, and is
// closed to others. Why it cannot be; empty when it is.
QString makePrivateFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("its folder %1 cannot be made: %2").arg(path, systemError(errno));
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return QStringLiteral("its folder %1 cannot be looked at: %2").arg(path, systemError(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return QStringLiteral("what stands at the name of its folder %1 is not a real folder of this user's").arg(path);
    if ((st.st_mode & 07777) != 0700 && ::chmod(name.constData(), 0700) != 0)
        return QStringLiteral("its folder %1 cannot be closed to other accounts: %2").arg(path, systemError(errno));
    return {};
}

bool nameFits(const QString& name)
{
    return QFile::encodeName(name).size() <= longestSocketName;
}

// Why no socket can work at a default place, which the next one is tried for: its name is too
// long, its folder is not the user's own or cannot be written in, or a folder stands at its name
// (not ours to move: the place is passed, alike for every copy). Empty when one can; the place's
// own folder is made then.
QString whyNoSocketWorksAt(const Place& place)
{
    const qsizetype bytes = QFile::encodeName(place.name).size();
    if (bytes > longestSocketName) {
        return QStringLiteral("its name has %1 bytes, and a local socket's name can have at most %2")
            .arg(bytes)
            .arg(longestSocketName);
    }
    const QString folder = folderOf(place.name);
    if (place.ownFolder) {
        if (!place.dataFolder.isEmpty())
            PrivateFile::makeFolder(place.dataFolder);
        const QString why = makePrivateFolder(folder);
        if (!why.isEmpty())
            return why;
    } else if (!SessionLock::isFolderOfOurOwn(folder)) {
        // The lock beside the socket needs a folder nobody else can place a name in.
        return QStringLiteral("its folder %1 is not a real folder of this user's that no other account can change")
            .arg(folder);
    }
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("nothing can be made in its folder %1: %2").arg(folder, systemError(errno));
    struct stat st {};
    if (::lstat(QFile::encodeName(place.name).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return QStringLiteral("a folder stands at its name");
    return {};
}

// Whether a copy of this user may listen at the place now: a name given always; a default place
// when its name fits and its folder is the user's own, as every copy that took it found it. A
// socket in a folder that another account can change is never asked: that account could hold
// the launch up with it.
bool mayHoldOurCopy(const Place& place)
{
    return !place.checked || (nameFits(place.name) && SessionLock::isFolderOfOurOwn(folderOf(place.name)));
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

// Whether a copy of this user listens at one of the places and answers "activate". Every place
// is asked, in order: a copy that started while an earlier place did not work listens further on.
bool askRunningCopy(const std::vector<Place>& places)
{
    for (const Place& place : places) {
        if (!mayHoldOurCopy(place))
            continue;
        QLocalSocket socket;
        if (connectToOurs(socket, place.name) && askToActivate(socket))
            return true;
    }
    return false;
}

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_defaultPlaces(serverName.isEmpty()),
      m_name(m_defaultPlaces ? defaultServerName() : std::move(serverName))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName()
{
    for (const Place& place : defaultPlaces()) {
        if (whyNoSocketWorksAt(place).isEmpty())
            return place.name;
    }
    return {};
}

QString SingleInstance::lockFileName(const QString& serverName)
{
    // Where QLocalServer puts a socket of that name.
    const QString socket = serverName.startsWith(u'/') ? serverName : QDir::tempPath() + u'/' + serverName;
    return socket + QStringLiteral(".lock");
}

bool SingleInstance::claim()
{
    m_problem.clear();
    const std::vector<Place> places
        = m_defaultPlaces ? defaultPlaces() : std::vector<Place> { { .name = m_name } };
    // The places are tried in order. At each, until this copy listens or has been answered, no
    // other copy of the session asks, removes or listens: otherwise two copies that both found no
    // answer could each remove the socket the other has just begun to listen on. The lock of a
    // place passed stays held while the next is tried, so that copies started together, even
    // when one of them could not use a place the other could, meet at a lock they share. Nobody
    // takes over a place without its lock: a place whose lock cannot be had is passed.
    std::vector<std::unique_ptr<SessionLock>> held;
    QStringList passed;
    for (const Place& place : places) {
        QString why = place.checked ? whyNoSocketWorksAt(place) : QString();
        if (why.isEmpty()) {
            auto lock = std::make_unique<SessionLock>(lockFileName(place.name));
            if (lock->held()) {
                held.push_back(std::move(lock));
                if (askRunningCopy(places))
                    return false;
                beforeTakingOver();
                if (listenAt(place.name, &why))
                    return true;
            } else {
                why = lock->problem();
            }
        }
        passed << QStringLiteral("  %1: %2.").arg(place.name, why);
    }
    // A running copy is brought forward even where no place can be had.
    if (askRunningCopy(places))
        return false;
    // No later copy could find this one: it does not run rather than run unseen.
    m_problem = QStringLiteral("No copy of Brindlecast answers, and this one can listen at none of the places where "
                               "a later copy would look for it:\n")
        + passed.join(u'\n');
    return false;
}

bool SingleInstance::listenAt(const QString& name, QString* why)
{
    // No copy of ours runs. What holds the name is a socket left by a copy that crashed, or one
    // of another account, which is never ours to talk to; the folder is the user's own (the lock
    // needs one), so the name is ours to take.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        *why = QStringLiteral("it cannot be listened at: %1").arg(m_server->errorString());
        delete std::exchange(m_server, nullptr);
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    m_name = name;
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
