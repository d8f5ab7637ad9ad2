// Only regular files are opened as databases. A FIFO named like one (in the legacy folder, or at
// the usernoted database's path) would hold a reader in open() until some writer came: the
// catch-up would never end and nothing would be archived after it. It is skipped with one
// warning line, and the other layer goes on capturing.

#include "CaptureFixture.h"

#include <QDir>
#include <QMutex>
#include <QScopeGuard>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace bctest;
using bc::NotificationListener;

namespace {

// Collects the warnings the program writes while it lives.
class WarningLines {
public:
    WarningLines()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&WarningLines::handle);
    }
    ~WarningLines()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    qsizetype mentioning(const QString& text) const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines.filter(text).size();
    }
    QString all() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines.join(u'\n');
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type != QtWarningMsg || !s_current)
            return;
        QMutexLocker lock(&s_current->m_mutex);
        s_current->m_lines.append(message);
    }

    static inline WarningLines* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// A FIFO for the length of a test. Whoever is left waiting in open() on it is let go at the end
// (a writer comes and goes), so that a failing test still ends.
class Fifo {
public:
    explicit Fifo(QString path) : m_path(std::move(path))
    {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        m_ok = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
    }
    ~Fifo() { release(); }
    bool ok() const { return m_ok; }
    const QString& path() const { return m_path; }

    void release() const
    {
        int idle = 0;
        for (int i = 0; i < 500 && idle < 20; ++i) {
            const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                idle = 0;
            } else {
                ++idle;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    QString m_path;
    bool m_ok = false;
};

struct Place {
    const char* name;
    bool fifoIsLegacy; // else the FIFO stands at the usernoted database's path
};

class NonRegularFilesTest : public CaptureTest, public testing::WithParamInterface<Place> {};

} // namespace

TEST_P(NonRegularFilesTest, AFifoNamedLikeADatabaseNeitherBlocksNorStopsCapture)
{
    const bool fifoIsLegacy = GetParam().fifoIsLegacy;
    WarningLines warnings;
    Fifo fifo(fifoIsLegacy ? legacyFolderInHome() + "/x.db" : usernotedPathInHome());
    ASSERT_TRUE(fifo.ok());
    std::unique_ptr<UsernotedDbBuilder> system;
    std::unique_ptr<LegacyDbBuilder> legacy;
    if (fifoIsLegacy) {
        system = std::make_unique<UsernotedDbBuilder>(usernotedPathInHome());
        system->addApp(1, QStringLiteral("com.example.Notes"));
        system->addRecord(1, 1, UsernotedBlob::request("Before the start", "x"), secondsAgo(60));
    } else {
        legacy = std::make_unique<LegacyDbBuilder>(legacyFolderInHome() + "/notes.db");
        legacy->addApp(1, QStringLiteral("com.example.Notes"));
        legacy->addNotification(1, 1, LegacyBlob::notification(QStringLiteral("Before the start"), std::nullopt, secondsAgo(60)));
    }

    auto listener = makeListener();
    // Before the engine goes (it waits for its pass), whatever waits on the FIFO is let go.
    const auto releaseFifo = qScopeGuard([&] { fifo.release(); });
    listener->start();
    // The catch-up ends, and took the other layer's record.
    ASSERT_TRUE(waitUntil([&] { return listener->hasPollTimer(); }));
    ASSERT_TRUE(waitIdle(*listener, 30000));
    EXPECT_TRUE(isArchived("Before the start"));

    // Later records of the other layer are archived; polls of the FIFO's layer end at once.
    if (fifoIsLegacy)
        system->addRecord(2, 1, UsernotedBlob::request("After the start", "x"), secondsAgo(1));
    else
        legacy->addNotification(2, 1, LegacyBlob::notification(QStringLiteral("After the start"), std::nullopt, secondsAgo(1)));
    for (int i = 0; i < 2; ++i) {
        listener->pollUsernoted();
        listener->pollLegacy();
        ASSERT_TRUE(waitIdle(*listener, 30000));
    }
    EXPECT_TRUE(isArchived("After the start"));
    EXPECT_EQ(store->count(), 2);

    // One warning line names the FIFO, however often its layer looked.
    EXPECT_EQ(warnings.mentioning(fifo.path()), 1) << warnings.all().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Places, NonRegularFilesTest,
    testing::Values(Place { "legacyFolder", true }, Place { "usernotedPath", false }),
    [](const testing::TestParamInfo<Place>& info) { return std::string(info.param.name); });
