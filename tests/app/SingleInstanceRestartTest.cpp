// A copy started right after the running one was killed: the dying copy's socket may still take
// the connection, but it never answers. Only an answer counts as "another copy runs"; without
// one the new copy takes the socket over, so one copy always runs.

#include "platform/SingleInstance.h"
#include "support/TestUtil.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace bc;

namespace {

constexpr const char* kServeVariable = "BRINDLE_SINGLE_INSTANCE_SERVE";

// A listening socket at `path` that nobody accepts on: connections wait in its queue until it
// closes, as they do at a copy that is being killed.
int queueOnlyListener(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name.constData(), sizeof(address.sun_path) - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 4) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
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

} // namespace

TEST(SingleInstanceRestart, ASocketThatNeverAnswersIsTakenOver)
{
    enum class Shape { closesUnanswered, closesBeforeAccepting, staysSilent };
    struct Case {
        const char* shape;
        Shape kind;
    };
    const Case cases[] = {
        { "takes the connection and closes it without an answer", Shape::closesUnanswered },
        { "queues the connection and closes before taking it (killed)", Shape::closesBeforeAccepting },
        { "takes the connection and never answers", Shape::staysSilent },
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const QString name = QDir::homePath() + QStringLiteral("/socket-%1").arg(index++);
        QLocalServer server;
        QList<QLocalSocket*> held;
        int queued = -1;
        if (c.kind == Shape::closesBeforeAccepting) {
            queued = queueOnlyListener(name);
            ASSERT_GE(queued, 0);
            // Closed while the new copy waits for its answer.
            QTimer::singleShot(100, [&queued] { ::close(std::exchange(queued, -1)); });
        } else {
            ASSERT_TRUE(server.listen(name));
            QObject::connect(&server, &QLocalServer::newConnection, [&] {
                while (QLocalSocket* socket = server.nextPendingConnection()) {
                    if (c.kind == Shape::closesUnanswered)
                        socket->close();
                    else
                        held.append(socket);
                }
            });
        }

        SingleInstance next(name);
        next.setAnswerTimeout(500);
        QElapsedTimer waited;
        waited.start();
        EXPECT_TRUE(next.claim()) << "a socket that never answered was taken for a running copy";
        if (c.kind != Shape::staysSilent) {
            EXPECT_LT(waited.elapsed(), 500) << "a closed connection is known at once";
        }
        expectServes(next);
        if (queued >= 0)
            ::close(queued);
    }
}

// The copies of the same program in separate processes: one serving, then killed with SIGKILL
// and a new copy started at once, again and again. Each time the new copy must take over.
TEST(SingleInstanceRestart, ACopyStartedRightAfterAKillTakesOver)
{
    const QString serveName = qEnvironmentVariable(kServeVariable);
    if (!serveName.isEmpty()) {
        // The running copy, in a child process: it serves until it is killed (or 30 s pass).
        SingleInstance running(serveName);
        QObject::connect(&running, &SingleInstance::activateRequested, [] {
            std::puts("activated");
            std::fflush(stdout);
        });
        ASSERT_TRUE(running.claim());
        std::puts("serving");
        std::fflush(stdout);
        QTest::qWait(30000);
        return;
    }

    const QString name = QDir::homePath() + QStringLiteral("/instance");
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const auto startCopy = [&](QProcess& child) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kServeVariable), name);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name()) });
        return child.waitForStarted() && bctest::waitUntil([&] {
            return child.readAllStandardOutput().contains("serving") || child.state() == QProcess::NotRunning;
        }, 20000) && child.state() == QProcess::Running;
    };

    // A copy that runs answers, and this one backs off.
    {
        QProcess running;
        ASSERT_TRUE(startCopy(running));
        SingleInstance second(name);
        EXPECT_FALSE(second.claim());
        EXPECT_TRUE(bctest::waitUntil([&] { return running.readAllStandardOutput().contains("activated"); }));
        running.kill();
        running.waitForFinished();
    }

    constexpr int kRestarts = 12;
    for (int i = 0; i < kRestarts; ++i) {
        SCOPED_TRACE(i);
        QProcess running;
        ASSERT_TRUE(startCopy(running));
        // No wait between the kill and the new copy's claim: the kernel may still be closing the
        // killed copy's socket.
        ASSERT_EQ(::kill(static_cast<pid_t>(running.processId()), SIGKILL), 0);
        auto next = std::make_unique<SingleInstance>(name);
        EXPECT_TRUE(next->claim()) << "the new copy left, and no copy runs";
        running.waitForFinished();
        if (i == 0)
            expectServes(*next);
    }
}
