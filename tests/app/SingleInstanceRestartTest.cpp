// Whether a copy runs is what its socket says. A refused connection, or one that closes without
// an answer (a copy killed a moment before, whose queued connections the kernel closes), means no
// copy runs: the new copy takes the socket over, so one copy always runs. A connection that stays
// open is a running copy, however long it takes to answer (its main thread busy, the process
// stopped): the new copy waits for the answer and backs off. Two copies started together, after
// a crash or not, end with one listening and the other answered.

#include "platform/SingleInstance.h"
#include "support/TestUtil.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace bc;

namespace {

constexpr const char* kServeVariable = "BRINDLE_SINGLE_INSTANCE_SERVE";
constexpr const char* kPauseVariable = "BRINDLE_SINGLE_INSTANCE_PAUSE_MS";
// The name that has a copy claim the default places rather than a name of its own.
constexpr const char* kDefaultPlaces = "default places";
// The folders the test main gives every run of a test afresh, which a copy takes back from the
// test that starts it, so that both look for the same default places. Passed as the name with
// this prefix.
constexpr const char* kTestFolderVariables[] = { "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "TMPDIR" };
constexpr const char* kTestFolderPrefix = "BRINDLE_TEST_FOLDER_";

// The sockets of these tests lie in a short folder (ShortFolder), where their names fit whatever
// temporary folder the tests run in.

// How long a busy copy keeps the new one waiting: seconds, as a long purge at launch does.
constexpr int kBusyMs = 3500;

// A listening socket at `path` that nobody accepts on: connections wait in its queue until it
// closes, as they do at a copy that is being killed, or until it is served. Past `queue` waiting
// connections, a new one is neither refused nor taken.
int queueOnlyListener(const QString& path, int queue = 4)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name.constData(), sizeof(address.sun_path) - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, queue) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// A connection to the socket at `path`, made without an event loop; -1 when none is made.
int connectedSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name.constData(), sizeof(address.sun_path) - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The socket a crashed copy leaves behind: bound, then closed without being removed.
bool leaveCrashedSocket(const QString& path)
{
    const int fd = queueOnlyListener(path);
    if (fd < 0)
        return false;
    ::close(fd);
    return QFile::exists(path);
}

// Whether the copy that claimed `name` serves it: a further copy is answered and backs off, and
// the serving copy is asked to come forward.
void expectServes(SingleInstance& serving)
{
    int activations = 0;
    QObject::connect(&serving, &SingleInstance::activateRequested, [&] { ++activations; });
    SingleInstance another(serving.serverName());
    EXPECT_FALSE(another.claim()) << "the copy that took over does not answer";
    EXPECT_TRUE(bctest::waitUntil([&] { return activations == 1; }));
}

// A copy that pauses once no copy has answered, before it takes the socket over: time in which a
// copy started together with it asks, removes and listens as well.
class PausingCopy : public SingleInstance {
public:
    PausingCopy(const QString& name, int pauseMs) : SingleInstance(name), m_pauseMs(pauseMs) { }

protected:
    void beforeTakingOver() override { QThread::msleep(static_cast<unsigned long>(m_pauseMs)); }

private:
    int m_pauseMs;
};

// The name a copy claims: the one given, or the default places.
QString claimedName(const QString& given)
{
    return given == QLatin1String(kDefaultPlaces) ? QString() : given;
}

// The body of a child started by Copy::start: claims the name it is given (when it is to pause,
// once it has said "ready" and read a line on its standard input, so that two children claim
// together), says "serving" or "answered", and serves until it is killed or 30 s pass. False in
// the test's own process.
bool runAsCopy()
{
    const QString name = qEnvironmentVariable(kServeVariable);
    if (name.isEmpty())
        return false;
    for (const char* variable : kTestFolderVariables)
        qputenv(variable, qgetenv(QByteArray(kTestFolderPrefix) + variable));
    const int pauseMs = qEnvironmentVariableIntValue(kPauseVariable);
    if (pauseMs > 0) {
        std::puts("ready");
        std::fflush(stdout);
        char go[8];
        if (!std::fgets(go, sizeof(go), stdin))
            return true;
    }
    PausingCopy copy(claimedName(name), pauseMs);
    QObject::connect(&copy, &SingleInstance::activateRequested, [] {
        std::puts("activated");
        std::fflush(stdout);
    });
    const bool serving = copy.claim();
    std::puts(serving ? "serving" : "answered");
    std::fflush(stdout);
    if (serving)
        QTest::qWait(30000);
    return true;
}

// A copy of the same program in a child process: this test program, running the current test
// as runAsCopy().
class Copy {
public:
    ~Copy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    void start(const QString& name, int pauseMs = 0)
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kServeVariable), name);
        env.insert(QString::fromLatin1(kPauseVariable), QString::number(pauseMs));
        for (const char* variable : kTestFolderVariables)
            env.insert(QLatin1String(kTestFolderPrefix) + QLatin1String(variable), qEnvironmentVariable(variable));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name()) });
    }
    // Starts it and waits until it serves.
    bool startServing(const QString& name)
    {
        start(name);
        return m_process.waitForStarted() && bctest::waitUntil([&] { return said("serving") || !running(); }, 20000)
            && said("serving") && running();
    }
    void go() { m_process.write("go\n"); }
    bool said(const char* line)
    {
        m_output += m_process.readAllStandardOutput();
        return m_output.split('\n').contains(line);
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    bool signal(int number) const { return ::kill(static_cast<pid_t>(m_process.processId()), number) == 0; }
    void waitForEnd() { m_process.waitForFinished(); }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

TEST(SingleInstanceRestart, ASocketThatClosesUnansweredIsTakenOver)
{
    enum class Shape { closesUnanswered, closesBeforeAccepting };
    struct Case {
        const char* shape;
        Shape kind;
    };
    const Case cases[] = {
        { "takes the connection and closes it without an answer", Shape::closesUnanswered },
        { "queues the connection and closes before taking it (killed)", Shape::closesBeforeAccepting },
    };
    const bctest::ShortFolder folder;
    ASSERT_TRUE(folder.isValid());
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const QString name = folder.path() + QStringLiteral("/socket-%1").arg(index++);
        QLocalServer server;
        int queued = -1;
        if (c.kind == Shape::closesBeforeAccepting) {
            queued = queueOnlyListener(name);
            ASSERT_GE(queued, 0);
            // Closed while the new copy waits for its answer.
            QTimer::singleShot(100, [&queued] { ::close(std::exchange(queued, -1)); });
        } else {
            ASSERT_TRUE(server.listen(name));
            QObject::connect(&server, &QLocalServer::newConnection, [&] {
                while (QLocalSocket* socket = server.nextPendingConnection())
                    socket->close();
            });
        }

        SingleInstance next(name);
        QElapsedTimer waited;
        waited.start();
        EXPECT_TRUE(next.claim()) << "a socket that closed unanswered was taken for a running copy";
        EXPECT_LT(waited.elapsed(), 500) << "a closed connection is known at once";
        expectServes(next);
        if (queued >= 0)
            ::close(queued);
    }
}

// A copy that keeps the connection open is running: the new copy waits for its answer and backs
// off, however long that takes. Only when it goes (killed while stopped) does the new copy take
// its place.
TEST(SingleInstanceRestart, AnOpenConnectionIsARunningCopyHoweverLongItsAnswerTakes)
{
    if (runAsCopy())
        return;
    enum class Shape { answersLate, queueFull, stoppedThenContinued, stoppedThenKilled };
    struct Case {
        const char* shape;
        Shape kind;
    };
    const Case cases[] = {
        { "takes the connection and answers seconds later", Shape::answersLate },
        { "takes no connection for a while, its queue full", Shape::queueFull },
        { "a copy stopped (SIGSTOP) for seconds, then continued", Shape::stoppedThenContinued },
        { "a copy stopped, then killed while the new copy waits", Shape::stoppedThenKilled },
    };
    const bctest::ShortFolder folder;
    ASSERT_TRUE(folder.isValid());
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const QString name = folder.path() + QStringLiteral("/socket-%1").arg(index++);
        QLocalServer server;
        Copy copy;
        bool ended = false; // the busy copy answered at last, or was killed
        int filler = -1;
        const auto answer = [&](QLocalSocket* socket) {
            ended = true;
            socket->write("activated\n");
        };
        if (c.kind == Shape::answersLate) {
            ASSERT_TRUE(server.listen(name));
            QObject::connect(&server, &QLocalServer::newConnection, [&] {
                while (QLocalSocket* socket = server.nextPendingConnection())
                    QTimer::singleShot(kBusyMs, socket, [&answer, socket] { answer(socket); });
            });
        } else if (c.kind == Shape::queueFull) {
            // One connection fills the queue; the copy starts taking connections a second later.
            const int listening = queueOnlyListener(name, 0);
            ASSERT_GE(listening, 0);
            filler = connectedSocket(name);
            ASSERT_GE(filler, 0);
            QObject::connect(&server, &QLocalServer::newConnection, [&] {
                while (QLocalSocket* socket = server.nextPendingConnection())
                    answer(socket);
            });
            QTimer::singleShot(1000, [&server, listening] { EXPECT_TRUE(server.listen(listening)); });
        } else {
            ASSERT_TRUE(copy.startServing(name));
            ASSERT_TRUE(copy.signal(SIGSTOP));
            const bool kill = c.kind == Shape::stoppedThenKilled;
            QTimer::singleShot(kill ? 300 : kBusyMs, [&copy, &ended, kill] {
                ended = true;
                EXPECT_TRUE(copy.signal(kill ? SIGKILL : SIGCONT));
            });
        }

        SingleInstance next(name);
        if (c.kind == Shape::stoppedThenKilled) {
            EXPECT_TRUE(next.claim()) << "the killed copy's place was not taken";
            EXPECT_TRUE(ended);
            copy.waitForEnd();
            expectServes(next);
        } else {
            EXPECT_FALSE(next.claim()) << "a busy copy was taken for none: two copies run";
            EXPECT_TRUE(ended) << "the new copy left before the busy one answered";
            if (c.kind == Shape::stoppedThenContinued) {
                EXPECT_TRUE(bctest::waitUntil([&] { return copy.said("activated"); }));
                EXPECT_TRUE(copy.running());
            }
        }
        if (filler >= 0)
            ::close(filler);
    }
}

// The copies of the same program in separate processes: one serving, then killed with SIGKILL
// and a new copy started at once, again and again. Each time the new copy must take over.
TEST(SingleInstanceRestart, ACopyStartedRightAfterAKillTakesOver)
{
    if (runAsCopy())
        return;
    const bctest::ShortFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString name = folder.path() + QStringLiteral("/instance");

    // A copy that runs answers, and this one backs off.
    {
        Copy running;
        ASSERT_TRUE(running.startServing(name));
        SingleInstance second(name);
        EXPECT_FALSE(second.claim());
        EXPECT_TRUE(bctest::waitUntil([&] { return running.said("activated"); }));
    }

    constexpr int kRestarts = 12;
    for (int i = 0; i < kRestarts; ++i) {
        SCOPED_TRACE(i);
        Copy running;
        ASSERT_TRUE(running.startServing(name));
        // No wait between the kill and the new copy's claim: the kernel may still be closing the
        // killed copy's socket.
        ASSERT_TRUE(running.signal(SIGKILL));
        auto next = std::make_unique<SingleInstance>(name);
        EXPECT_TRUE(next->claim()) << "the new copy left, and no copy runs";
        running.waitForEnd();
        if (i == 0)
            expectServes(*next);
    }
}

namespace {

// Two copies that claim `name` at the same moment, each pausing between finding no answer and
// taking the socket over: exactly one listens, the other is answered by it, and a later copy finds
// the one listening.
void claimTogetherAndExpectOneListening(const QString& name)
{
    constexpr int kPauseMs = 500;
    Copy copies[2];
    for (Copy& copy : copies)
        copy.start(name, kPauseMs);
    ASSERT_TRUE(bctest::waitUntil([&] { return copies[0].said("ready") && copies[1].said("ready"); }, 20000));
    for (Copy& copy : copies)
        copy.go();
    ASSERT_TRUE(bctest::waitUntil([&] {
        for (Copy& copy : copies) {
            if (!copy.said("serving") && !copy.said("answered"))
                return false;
        }
        return true;
    }, 30000));
    const int serving = int(copies[0].said("serving")) + int(copies[1].said("serving"));
    EXPECT_EQ(serving, 1) << "copies listening";
    for (Copy& copy : copies) {
        if (copy.said("serving")) {
            EXPECT_TRUE(bctest::waitUntil([&] { return copy.said("activated"); }))
                << "the other copy was not answered by the one listening";
        }
    }
    // The name leads to the copy that listens.
    SingleInstance later(claimedName(name));
    EXPECT_FALSE(later.claim()) << "no copy answers at the name";
}

} // namespace

// What stands at the lock file's name before the copies start.
enum class AtLockName { nothing, othersFile, link, folder };

// Puts that at the lock file of `name`; false when it cannot be made.
bool placeAtLockName(const QString& name, AtLockName what)
{
    const QString lock = SingleInstance::lockFileName(name);
    switch (what) {
    case AtLockName::nothing:
        return true;
    case AtLockName::othersFile:
        // Left by a run as root: not the user's to lock.
        return bctest::writeFile(lock, "theirs")
            && ::chown(QFile::encodeName(lock).constData(), bctest::kNobody, bctest::kNobody) == 0;
    case AtLockName::link:
        return bctest::writeFile(name + ".elsewhere/target", "elsewhere") && QFile::link(name + ".elsewhere/target", lock);
    case AtLockName::folder:
        return bctest::writeFile(lock + "/inside", "kept");
    }
    return false;
}

// After the claims: the lock file is a private file of the user's, and what stood at its name
// before is unharmed (a link's target as it was, a folder kept beside it with its contents).
void expectLockFileOursAndOldEntryUnharmed(const QString& name, AtLockName what)
{
    const QString lock = SingleInstance::lockFileName(name);
    const struct stat st = bctest::lstatOf(lock);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the lock file's name holds no regular file";
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
    if (what == AtLockName::link) {
        const QString target = name + ".elsewhere/target";
        EXPECT_TRUE(S_ISREG(bctest::lstatOf(target).st_mode));
        EXPECT_EQ(bctest::fileBytes(target), "elsewhere") << "written through the link";
    } else if (what == AtLockName::folder) {
        const QFileInfo info(lock);
        int kept = 0;
        for (const QString& entry : info.dir().entryList({ info.fileName() + '*' }, QDir::Dirs | QDir::NoDotAndDotDot))
            kept += bctest::fileBytes(info.dir().filePath(entry) + "/inside") == "kept";
        EXPECT_EQ(kept, 1) << "the folder's contents were not kept beside the lock file";
    }
}

// Two copies that claim at the same moment, each pausing between finding no answer and taking
// the socket over: exactly one listens, and the other is answered by it. So too when the lock
// file's name holds something that is not the user's lock file: it is replaced, never skipped.
TEST(SingleInstanceRestart, TwoCopiesStartedTogetherEndWithOneListening)
{
    if (runAsCopy())
        return;
    struct Case {
        const char* before;
        bool crashedSocket;
        AtLockName atLockName;
    };
    const Case cases[] = {
        { "no socket yet", false, AtLockName::nothing },
        { "the socket of a crashed copy left behind", true, AtLockName::nothing },
        { "a crashed copy's socket, and another account's file at the lock file's name", true,
            AtLockName::othersFile },
        { "a crashed copy's socket, and a link to a file elsewhere at the lock file's name", true, AtLockName::link },
        { "a crashed copy's socket, and a folder at the lock file's name", true, AtLockName::folder },
    };
    const bctest::ShortFolder folder;
    ASSERT_TRUE(folder.isValid());
    int index = 0;
    for (const Case& c : cases) {
        if (c.atLockName == AtLockName::othersFile && ::geteuid() != 0)
            continue; // a file of another account needs root to make
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(c.before);
            SCOPED_TRACE(round);
            const QString name = folder.path() + QStringLiteral("/socket-%1").arg(index++);
            if (c.crashedSocket) {
                ASSERT_TRUE(leaveCrashedSocket(name));
            }
            ASSERT_TRUE(placeAtLockName(name, c.atLockName));
            ASSERT_NO_FATAL_FAILURE(claimTogetherAndExpectOneListening(name));
            expectLockFileOursAndOldEntryUnharmed(name, c.atLockName);
        }
    }
}

// Two copies started together where the runtime folder cannot hold the socket, the place next to
// it not made yet: both pass the runtime folder for that same place, and end with one listening.
TEST(SingleInstanceRestart, TwoCopiesStartedTogetherMeetAtTheSamePlace)
{
    if (runAsCopy())
        return;
    struct Case {
        const char* what;
        bool folderAtSocketName; // otherwise the runtime folder's path is too long for a socket's name
    };
    const Case cases[] = {
        { "the socket's name in the runtime folder too long", false },
        { "a folder at the socket's name in the runtime folder", true },
    };
    const bctest::ShortFolder folder;
    ASSERT_TRUE(folder.isValid());
    int index = 0;
    for (const Case& c : cases) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(round);
            const QString root = folder.path() + QStringLiteral("/round-%1").arg(index++);
            const QString temp = root + QStringLiteral("/tmp");
            ASSERT_TRUE(QDir().mkpath(temp));
            ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 01777), 0);
            const QString runtime
                = root + u'/' + (c.folderAtSocketName ? QStringLiteral("runtime") : QString(100, u'r'));
            ASSERT_TRUE(QDir().mkpath(runtime));
            ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
            if (c.folderAtSocketName) {
                ASSERT_TRUE(QDir().mkdir(runtime + QStringLiteral("/com.kiv.Brindlecast.%1").arg(::getuid())));
            }
            const bctest::ScopedVariable tempVariable("TMPDIR", temp);
            const bctest::ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", runtime);
            ASSERT_NO_FATAL_FAILURE(claimTogetherAndExpectOneListening(QString::fromLatin1(kDefaultPlaces)));
        }
    }
}
