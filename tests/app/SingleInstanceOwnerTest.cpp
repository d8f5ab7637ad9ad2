// The single-instance socket belongs to the user: without a runtime folder it lies in a folder of
// the temporary folder that only the user can enter, and a socket another account listens on is
// never taken for a running copy of ours.

#include "platform/SingleInstance.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace bc;
using bctest::kNobody;
using bctest::lstatOf;

namespace {

// The temporary folder of the test, open to every account like /tmp (sticky), and no runtime
// folder: the setting of a session started without one. A short folder, so that the socket's
// name fits there whatever temporary folder the tests run in.
class SharedTempFolder {
public:
    SharedTempFolder() { ::chmod(QFile::encodeName(m_root.path()).constData(), 01777); }
    QString path() const { return m_root.path(); }

private:
    bctest::ShortFolder m_root;
    bctest::ScopedVariable m_runtime { "XDG_RUNTIME_DIR", QString() };
    bctest::ScopedVariable m_tmp { "TMPDIR", m_root.path() };
};

// Whether the socket's folder is one only this user can enter.
void expectPrivateFolder(const QString& socketName)
{
    const QString folder = QFileInfo(socketName).absolutePath();
    const struct stat st = lstatOf(folder);
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder.toStdString();
    EXPECT_EQ(st.st_uid, ::geteuid()) << folder.toStdString();
    EXPECT_EQ(st.st_mode & 07777, mode_t(0700)) << folder.toStdString();
}

// A listener of another account on `path`, in a child process: it reports on `report` every
// message it is sent.
class ForeignListener {
public:
    ForeignListener(const QString& path, uid_t uid)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_report) != 0)
            return;
        const QByteArray name = QFile::encodeName(path);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(m_report[0]);
            if (::setgid(uid) != 0 || ::setuid(uid) != 0)
                ::_exit(3);
            const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, name.constData(), sizeof(address.sun_path) - 1);
            if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
                || ::chmod(name.constData(), 0777) != 0 || ::listen(server, 4) != 0)
                ::_exit(4);
            (void)!::write(ready[1], "r", 1);
            for (;;) {
                const int client = ::accept(server, nullptr, nullptr);
                if (client < 0)
                    continue;
                char buffer[64];
                const ssize_t n = ::read(client, buffer, sizeof(buffer));
                if (n > 0)
                    (void)!::write(m_report[1], buffer, size_t(n));
                ::close(client);
            }
        }
        ::close(ready[1]);
        ::close(m_report[1]);
        char c = 0;
        m_ready = m_pid > 0 && ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        ::fcntl(m_report[0], F_SETFL, O_NONBLOCK);
    }
    ~ForeignListener()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_report[0]);
    }
    bool ready() const { return m_ready; }
    QByteArray received()
    {
        QByteArray out;
        char buffer[64];
        for (ssize_t n; (n = ::read(m_report[0], buffer, sizeof(buffer))) > 0;)
            out.append(buffer, n);
        return out;
    }

private:
    pid_t m_pid = -1;
    int m_report[2] = { -1, -1 };
    bool m_ready = false;
};

} // namespace

TEST(SingleInstanceOwner, WithoutARuntimeFolderTheSocketLiesInAPrivateFolder)
{
    SharedTempFolder tmp;
    const QString name = SingleInstance::defaultServerName();
    EXPECT_TRUE(name.startsWith(tmp.path() + u'/')) << name.toStdString();
    EXPECT_TRUE(QFileInfo(name).fileName().startsWith(QLatin1String("com.kiv.Brindlecast."))) << name.toStdString();
    EXPECT_NE(QFileInfo(name).absolutePath(), tmp.path()) << "the socket sits in the shared folder itself";
    expectPrivateFolder(name);

    // Ours but opened up: closed again. The same name each time, so a second copy finds the first.
    ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(name).absolutePath()).constData(), 0777), 0);
    EXPECT_EQ(SingleInstance::defaultServerName(), name);
    expectPrivateFolder(name);

    SingleInstance first(name);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activateRequested, [&] { ++activations; });
    ASSERT_TRUE(first.claim());
    SingleInstance second;
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(bctest::waitUntil([&] { return activations == 1; }));

    // The lock file of the claim lies beside the socket, the user's own and private.
    const QString lock = SingleInstance::lockFileName(name);
    EXPECT_EQ(QFileInfo(lock).absolutePath(), QFileInfo(name).absolutePath());
    const struct stat st = lstatOf(lock);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << lock.toStdString();
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
    expectPrivateFolder(name);
}

TEST(SingleInstanceOwner, AFolderOfTheSameNameThatIsNotOursIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a folder of another account needs root";
    for (const bool asLink : { false, true }) {
        SCOPED_TRACE(asLink ? "a link to another account's folder" : "another account's folder");
        SharedTempFolder tmp;
        // Where the folder would be: found out once, then taken by the other account first.
        const QString mine = QFileInfo(SingleInstance::defaultServerName()).absolutePath();
        ASSERT_TRUE(mine.startsWith(tmp.path() + u'/')) << mine.toStdString();
        ASSERT_TRUE(QDir(mine).removeRecursively());
        const QString theirs = tmp.path() + "/theirs";
        ASSERT_TRUE(QDir().mkdir(asLink ? theirs : mine));
        const QString taken = asLink ? theirs : mine;
        ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(taken).constData(), 0777), 0);
        if (asLink) {
            ASSERT_TRUE(QFile::link(theirs, mine));
        }

        const QString name = SingleInstance::defaultServerName();
        EXPECT_FALSE(name.startsWith(mine + u'/')) << name.toStdString();
        EXPECT_FALSE(name.startsWith(theirs + u'/')) << name.toStdString();
        expectPrivateFolder(name);
        EXPECT_EQ(lstatOf(taken).st_uid, kNobody) << "the other account's folder was changed";
        SingleInstance first;
        EXPECT_TRUE(first.claim());
    }
}

TEST(SingleInstanceOwner, AnotherAccountsListenerIsNotTakenForARunningCopy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a listener of another account needs root to start";
    SharedTempFolder tmp;
    // The name a copy of ours once used in the shared folder, taken by another account.
    const QString name = tmp.path() + QStringLiteral("/com.kiv.Brindlecast.%1").arg(::geteuid());
    ForeignListener listener(name, kNobody);
    ASSERT_TRUE(listener.ready());

    SingleInstance ours(name);
    EXPECT_TRUE(ours.claim()) << "a socket of another account silenced the launch";
    QTest::qWait(200);
    EXPECT_FALSE(listener.received().contains("activate"));
    // The copy that started can be found: a later one comes to it rather than starting as well.
    SingleInstance later(name);
    EXPECT_FALSE(later.claim()) << "the first copy runs where no later copy finds it";
}

// The runtime folder holds the socket only when it is really the user's; otherwise the socket
// goes to the private folder of the temporary folder, as without one.
TEST(SingleInstanceOwner, ARuntimeFolderThatIsALinkOrNotOursIsNotUsed)
{
    struct Case {
        const char* what;
        bool link;
        uid_t owner;
        mode_t mode;
        bool used;
    };
    const Case cases[] = {
        { "a private folder of the user's", false, ::geteuid(), 0700, true },
        { "a link to a private folder of the user's", true, ::geteuid(), 0700, false },
        { "a folder of the user's that every account can write in", false, ::geteuid(), 0777, false },
        { "another account's folder", false, kNobody, 0700, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.owner != ::geteuid() && ::geteuid() != 0)
            continue; // a folder of another account needs root to make
        SharedTempFolder tmp;
        const QString folder = tmp.path() + "/runtime-folder";
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        const QString runtime = c.link ? tmp.path() + "/runtime-link" : folder;
        if (c.link) {
            ASSERT_TRUE(QFile::link(folder, runtime));
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

        const QString name = SingleInstance::defaultServerName();
        EXPECT_EQ(QFileInfo(name).absolutePath() == runtime, c.used) << name.toStdString();
        if (!c.used) {
            EXPECT_TRUE(name.startsWith(tmp.path() + u'/')) << name.toStdString();
            expectPrivateFolder(name);
        }
        EXPECT_EQ(lstatOf(folder).st_mode & 07777, c.mode) << "the runtime folder was changed";
    }
}

// Where the lock cannot be had, in a folder of another account, a running copy of ours is still
// brought forward; without one, no copy takes over, and the claim says why.
TEST(SingleInstanceOwner, InAFolderOfAnotherAccountNoCopyTakesOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another account needs root to make";
    // A short folder, where the socket's name fits whatever temporary folder the tests run in.
    const bctest::ShortFolder shortFolder;
    ASSERT_TRUE(shortFolder.isValid());
    const QString folder = shortFolder.path() + "/theirs";
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString name = folder + QStringLiteral("/com.kiv.Brindlecast.%1").arg(::geteuid());
    {
        // Started while the folder was still the user's.
        SingleInstance running(name);
        int activations = 0;
        QObject::connect(&running, &SingleInstance::activateRequested, [&] { ++activations; });
        ASSERT_TRUE(running.claim());
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);

        SingleInstance next(name);
        EXPECT_FALSE(next.claim());
        EXPECT_TRUE(bctest::waitUntil([&] { return activations == 1; })) << "the running copy was not asked";
        EXPECT_TRUE(next.problem().isEmpty()) << next.problem().toStdString();
    }
    ASSERT_EQ(lstatOf(name).st_mode, mode_t(0)) << "the copy that ran left its socket";

    SingleInstance alone(name);
    EXPECT_FALSE(alone.claim()) << "a copy took over without the lock";
    EXPECT_TRUE(alone.problem().contains(folder)) << alone.problem().toStdString();
    EXPECT_EQ(lstatOf(name).st_mode, mode_t(0)) << "a copy listens without the lock";
}

// The lock file's folder is locked only while a lock file that is not ours is replaced in it; a
// hold on it that lasts (by another process that can open the folder) ends the claim with a
// problem instead of holding the launch up.
TEST(SingleInstanceOwner, AFolderHeldLockedDoesNotHoldTheLaunchUp)
{
    SharedTempFolder tmp;
    const QString name = tmp.path() + QStringLiteral("/com.kiv.Brindlecast.%1").arg(::geteuid());
    ASSERT_TRUE(QFile::link(tmp.path() + "/elsewhere", SingleInstance::lockFileName(name)));
    const int folder = ::open(QFile::encodeName(tmp.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);

    SingleInstance ours(name);
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(ours.claim());
    EXPECT_LT(waited.elapsed(), 10000);
    EXPECT_FALSE(ours.problem().isEmpty());
    ::close(folder);
    // Once the folder is free, the lock file is replaced and the claim goes through.
    SingleInstance later(name);
    EXPECT_TRUE(later.claim()) << later.problem().toStdString();
}

// Where a name lies in a shared folder, the lock file's place can be taken by someone else: a
// link, or another account's file. Neither is locked, so that a lock held there for ever cannot
// stop the launch.
TEST(SingleInstanceOwner, ALockFileThatIsNotOursIsNotWaitedFor)
{
    struct Case {
        const char* what;
        bool link;
    };
    const Case cases[] = {
        { "a link to a file held locked", true },
        { "another account's file held locked", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.link && ::geteuid() != 0)
            continue; // a file of another account needs root to make
        SharedTempFolder tmp;
        const QString name = tmp.path() + QStringLiteral("/com.kiv.Brindlecast.%1").arg(::geteuid());
        const QString lock = SingleInstance::lockFileName(name);
        const QString held = c.link ? tmp.path() + QStringLiteral("/held") : lock;
        ASSERT_TRUE(bctest::writeFile(held, {}));
        if (c.link) {
            ASSERT_TRUE(QFile::link(held, lock));
        } else {
            ASSERT_EQ(::chown(QFile::encodeName(held).constData(), kNobody, kNobody), 0);
        }
        const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        // Held until the claim is over, or 20 s: a claim that waits for it ends only then.
        std::promise<void> claimed;
        bool releasedByTime = false;
        std::thread holder([&, done = claimed.get_future()] {
            releasedByTime = done.wait_for(std::chrono::seconds(20)) == std::future_status::timeout;
            ::close(fd);
        });

        SingleInstance ours(name);
        const bool listening = ours.claim();
        claimed.set_value();
        holder.join();
        EXPECT_TRUE(listening);
        EXPECT_FALSE(releasedByTime) << "the launch waited on a lock that is not ours";
    }
}
