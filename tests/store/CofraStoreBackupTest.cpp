/*
 * Tests the store's backup by opening an archive through the StoreTest fixture, filling it with
 * rows via fill, and calling backup to a destination under the out folder. Each test checks the
 * BackupResult flags and error text, then opens the copy with the sqlite3 shell to count rows and
 * run an integrity check. filesIn compares the destination folder before and after, so a leftover
 * temporary or journal file fails a test. The cases cover refusing the live archive, its
 * companions, links and the settings file; failures from missing folders, permissions, a file-size
 * limit and a small disk; a copy taken while another thread writes; and the FairMutex that lets
 * those writes run between backup steps.
 */
#include "StoreTestUtil.h"

#include "support/Sandbox.h"

#include <QDir>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>
#include <csignal>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace storetest;

namespace {

// Runs the sqlite3 shell on a file, as a user would open a backup; its output or "<failed>".
QString shell(const QString& database, const QString& sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), { QStringLiteral("-batch"), QStringLiteral("-readonly"), database, sql });
    // A timeout after 30 seconds, a crash and a nonzero exit code all return the "<failed>" text
    // with the shell's stderr, so an expectation comparing against a count fails and shows why
    // rather than matching empty output.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<failed> ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QStringList filesIn(const QString& folder)
{
    // Hidden and System are included so a dot-file left by a backup still shows up, and sorting
    // makes the list comparable to a literal QStringList whatever order the directory gives.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

class BackupTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // out is a fresh subfolder of the fixture's dir, so filesIn(out) starts empty and lists
        // only what the test itself puts there.
        out = dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(out));
    }
    // Rows inserted through the store; they stay in the write-ahead log until a checkpoint.
    void fill(bc::CofraStore& s, int rows, int bodyBytes = 40, int first = 0)
    {
        // Example: first=400 and rows=100 run i from 400 to 499, giving noteIds 401..500, bundles
        // com.app0..com.app6 by i%7, and bodies of bodyBytes copies of the letter 'a'+i%26.
        for (int i = first; i < first + rows; ++i)
            ASSERT_TRUE(s.insertSystem(notification()
                .bundle("com.app" + QString::number(i % 7))
                .title(QString("title %1").arg(i))
                .body(QString(bodyBytes, QChar(u'a' + i % 26)))
                .at(ago(i))
                .noteId(i + 1)));
    }
    QString out;
};

} // namespace

TEST_F(BackupTest, CopyHoldsRowsStillInTheWriteAheadLogAndIsPrivate)
{
    bc::CofraStore& s = open();
    // The checkpoint moves the first 400 rows into the main file, so only the next 100 remain in
    // the log.
    fill(s, 400);
    s.checkpoint();
    fill(s, 100, 40, 400);
    // The last rows are only in the log: a copy of the main file alone would miss them.
    ASSERT_GT(QFileInfo(path + "-wal").size(), 0);
    const QString plainCopy = dir.filePath("plain.db");
    ASSERT_TRUE(QFile::copy(path, plainCopy));
    // 400 rather than 500 proves that copying the main file alone misses the logged rows, which
    // the backup must include.
    EXPECT_EQ(shell(plainCopy, "SELECT COUNT(*) FROM notifications;"), "400");

    const QString dest = out + "/cofra-backup-2026-03-07.db";
    // An older file with mode 0644 is put at the destination so the later mode check shows the
    // backup replaced it with a new 0600 file rather than keeping the old mode.
    ASSERT_TRUE(bctest::writeFile(dest, "an older backup"));
    ::chmod(QFile::encodeName(dest).constData(), 0644);
    // A zero umask means the 0600 result comes from the backup itself, not from the process mask
    // hiding group and other bits.
    const mode_t oldMask = ::umask(0);
    const bc::BackupResult r = s.backup(dest);
    ::umask(oldMask);

    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(r.refusedLiveArchive);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(fileMode(dest), mode_t(0600));
    // Both fills together give noteIds 1..500, hence "500|1|500".
    EXPECT_EQ(shell(dest, "SELECT COUNT(*), MIN(system_note_id), MAX(system_note_id) FROM notifications;"), "500|1|500");
    EXPECT_EQ(shell(dest, "PRAGMA integrity_check;"), "ok");
    // The index list shows the schema was carried into the copy along with the rows.
    EXPECT_EQ(shell(dest, "SELECT name FROM sqlite_master WHERE type='index' ORDER BY name;"),
        "idx_app_name\nidx_bundle\nidx_pinned_timestamp\nidx_source_records_row\n"
        "idx_timestamp\nidx_undated_notes_row\n"
        "sqlite_autoindex_notifications_1");
    // Only the backup is left in its folder: no temporary file, no journal.
    EXPECT_EQ(filesIn(out), QStringList { "cofra-backup-2026-03-07.db" });
    // The archive goes on working as before.
    EXPECT_TRUE(s.insertSystem(notification().bundle("com.after").title("t").body("b").at(kNow).noteId(9999)));
    // 501 is the 500 filled rows plus the one inserted after the backup.
    EXPECT_EQ(s.count(), 501);
}

TEST_F(BackupTest, RefusesTheArchiveAndItsCompanionsUnderAnyName)
{
    bc::CofraStore& s = open();
    fill(s, 50);
    const QString folder = QFileInfo(path).absolutePath();
    ASSERT_TRUE(QFile::link(folder, out + "/linked-folder"));
    ASSERT_TRUE(QFile::link(path, out + "/link-to-archive.db"));
    // The link dangles, so the refusal cannot depend on the target existing; it must recognise the
    // journal's name.
    ASSERT_TRUE(QFile::link(path + "-journal", out + "/dangling-to-journal.db"));      // no journal exists now
    ASSERT_TRUE(QFile::link(out + "/link-to-archive.db", out + "/link-to-link.db"));
    // A hard link shares the archive's inode under another name, so comparing paths alone would
    // not catch it.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(out + "/hard-link.db").constData()), 0);

    // Every entry reaches the archive or one of its companions through some other spelling: the
    // plain path, dot segments, a linked folder, a link, a chain of links, a dangling link or a
    // hard link.
    const QStringList refused = {
        path,
        path + "-wal",
        path + "-shm",
        path + "-journal",
        folder + "/../Brindlecast/./cofra.db",
        out + "/linked-folder/cofra.db",
        out + "/linked-folder/cofra.db-wal",
        out + "/link-to-archive.db",
        out + "/link-to-link.db",
        out + "/dangling-to-journal.db",
        out + "/hard-link.db",
    };
    const QByteArray before = bctest::fileBytes(path);
    const QStringList outBefore = filesIn(out);
    const QStringList archiveFolderBefore = filesIn(folder);
    for (const QString& dest : refused) {
        const bc::BackupResult r = s.backup(dest);
        EXPECT_FALSE(r.ok) << dest.toStdString();
        EXPECT_TRUE(r.refusedLiveArchive) << dest.toStdString();
        EXPECT_FALSE(r.error.isEmpty());
        // Each refusal is checked to leave the archive's bytes, both folders and the row count
        // exactly as they were.
        EXPECT_EQ(bctest::fileBytes(path), before) << dest.toStdString();
        EXPECT_EQ(filesIn(out), outBefore) << dest.toStdString();
        EXPECT_EQ(filesIn(folder), archiveFolderBefore) << dest.toStdString();
        EXPECT_EQ(s.count(), 50);
    }
    EXPECT_EQ(shell(path, "PRAGMA integrity_check;"), "ok");

    // A name beside the archive that is not one of its files is a valid destination.
    const bc::BackupResult beside = s.backup(folder + "/cofra.db-backup");
    EXPECT_TRUE(beside.ok) << beside.error.toStdString();
    EXPECT_FALSE(beside.refusedLiveArchive);
}

// The destination is replaced by its name. A link there is replaced by the backup when it leads
// to a file of the user's (which stays as it was), and refused when it leads to the archive or
// the settings, which stay as they were too.
TEST_F(BackupTest, ALinkAtTheDestinationIsReplacedNeverFollowed)
{
    bc::CofraStore& s = open();
    fill(s, 20);
    const QString settings = bc::UserDefaults::standardPath();
    ASSERT_TRUE(bctest::writeFile(settings, R"({"hasAcceptedEULA": true})"));
    ASSERT_TRUE(QDir().mkpath(out + "/elsewhere"));
    const QString kept = out + "/elsewhere/kept.db";
    ASSERT_TRUE(bctest::writeFile(kept, "old"));

    enum class Outcome { replaced, refusedArchive, refusedSettings };
    struct Case {
        QString linkTo;
        Outcome outcome;
    };
    const Case cases[] = {
        { kept, Outcome::replaced },
        { out + "/elsewhere/not-yet.db", Outcome::replaced },
        { path, Outcome::refusedArchive },
        { path + "-wal", Outcome::refusedArchive },
        { settings, Outcome::refusedSettings },
    };
    const QByteArray archiveBytes = bctest::fileBytes(path);
    const QByteArray settingsBytes = bctest::fileBytes(settings);
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own link name, so a file left by one case cannot affect the next.
        const QString dest = out + QStringLiteral("/shortcut-%1.db").arg(++n);
        SCOPED_TRACE(dest.toStdString() + " -> " + c.linkTo.toStdString());
        ASSERT_TRUE(QFile::link(c.linkTo, dest));
        const bc::BackupResult r = s.backup(dest);
        EXPECT_EQ(r.ok, c.outcome == Outcome::replaced) << r.error.toStdString();
        EXPECT_EQ(r.refusedLiveArchive, c.outcome == Outcome::refusedArchive);
        EXPECT_EQ(r.refusedSettingsFile, c.outcome == Outcome::refusedSettings);
        // A replaced link becomes a regular file; a refused one is still the link.
        EXPECT_EQ(QFileInfo(dest).isSymLink(), c.outcome != Outcome::replaced);
        if (c.outcome == Outcome::replaced) {
            EXPECT_EQ(shell(dest, "SELECT COUNT(*) FROM notifications;"), "20");
        }
        EXPECT_EQ(bctest::fileBytes(kept), QByteArray("old"));
        // not-yet.db never appearing shows the backup replaced the dangling link rather than
        // writing through it.
        EXPECT_FALSE(QFileInfo::exists(out + "/elsewhere/not-yet.db"));
        EXPECT_EQ(bctest::fileBytes(path), archiveBytes);
        EXPECT_EQ(bctest::fileBytes(settings), settingsBytes);
    }
    EXPECT_EQ(s.count(), 20);
    // The link targets' folder keeps only its original file across all five cases.
    EXPECT_EQ(filesIn(out + "/elsewhere"), QStringList { "kept.db" });
}

TEST_F(BackupTest, FailureLeavesTheDestinationAsItWasAndNothingBehind)
{
    bc::CofraStore& s = open();
    // 2000 rows of 400-byte bodies make a copy well beyond the 64 KiB limit set below.
    fill(s, 2000, 400);
    const QString dest = out + "/backup.db";
    ASSERT_TRUE(bctest::writeFile(dest, "previous backup"));
    ASSERT_TRUE(bctest::writeFile(out + "/a-file", "x"));
    ASSERT_TRUE(QDir().mkpath(out + "/a-folder"));

    struct Case {
        const char* what;
        QString destination;
    };
    const Case cases[] = {
        { "folder that does not exist", out + "/missing/backup.db" },
        { "folder that is a file", out + "/a-file/backup.db" },
        { "destination that is a folder", out + "/a-folder" },
    };
    for (const Case& c : cases) {
        const bc::BackupResult r = s.backup(c.destination);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_FALSE(r.refusedLiveArchive) << c.what;
        EXPECT_FALSE(r.error.isEmpty()) << c.what;
        // After each failure out still holds only the two files made above; a-folder is not listed
        // because filesIn lists files only.
        EXPECT_EQ(filesIn(out), (QStringList { "a-file", "backup.db" })) << c.what;
        EXPECT_TRUE(QFileInfo(out + "/a-folder").isDir());
    }

    // A disk that fills up in the middle of the copy (a file-size limit stands in for it).
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ turns a write past the limit into a write error instead of a signal that
    // would end the test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 64 * 1024 = 65536 bytes per file.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bc::BackupResult full = s.backup(dest);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(full.ok);
    EXPECT_FALSE(full.error.isEmpty());
    // The earlier backup must survive the half-written copy byte for byte.
    EXPECT_EQ(bctest::fileBytes(dest), QByteArray("previous backup"));
    EXPECT_EQ(filesIn(out), (QStringList { "a-file", "backup.db" }));

    // The archive was not disturbed, and a later backup succeeds.
    EXPECT_EQ(s.count(), 2000);
    ASSERT_TRUE(s.backup(dest).ok);
    EXPECT_EQ(shell(dest, "SELECT COUNT(*) FROM notifications;"), "2000");
}

TEST_F(BackupTest, UnwritableFolderIsReportedWithTheSystemsText)
{
    BCTEST_IN_SANDBOX(bctest::Sandbox::ordinaryUser);
    bc::CofraStore& s = open();
    fill(s, 20);
    const QString dest = out + "/backup.db";
    ASSERT_TRUE(bctest::writeFile(dest, "previous backup"));
    // Read and execute only: dest can still be reached, but nothing new can be created or renamed
    // in out.
    ASSERT_TRUE(QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const bc::BackupResult r = s.backup(dest);
    // Write permission is given back before any expectation, so a failing check does not leave the
    // folder unwritable.
    QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.refusedLiveArchive);
    // The error must carry the system's own text for EACCES.
    EXPECT_TRUE(r.error.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << r.error.toStdString();
    EXPECT_EQ(bctest::fileBytes(dest), QByteArray("previous backup"));
    EXPECT_EQ(filesIn(out), QStringList { "backup.db" });
}

TEST_F(BackupTest, FullDiskLeavesTheOldBackupAndNothingElse)
{
    BCTEST_IN_SANDBOX(bctest::Sandbox::ownMounts);
    bc::CofraStore& s = open();
    // 3000 rows of 600-byte bodies are about 1.8 MB before overhead, against the 1 MiB disk below.
    fill(s, 3000, 600); // about 2 MB: more than the disk takes
    const QString disk = out + "/disk";
    bctest::SmallDisk small(disk, 1 << 20);
    ASSERT_TRUE(small.ok());
    const QString dest = disk + "/backup.db";
    ASSERT_TRUE(bctest::writeFile(dest, "previous backup"));
    const bc::BackupResult r = s.backup(dest);
    EXPECT_FALSE(r.ok);
    // Either the store's own wording containing "full" or the system's ENOSPC text is accepted.
    EXPECT_TRUE(r.error.contains(QStringLiteral("full")) || r.error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << r.error.toStdString();
    EXPECT_EQ(bctest::fileBytes(dest), QByteArray("previous backup"));
    EXPECT_EQ(filesIn(disk), QStringList { "backup.db" });
    EXPECT_EQ(s.count(), 3000);
}

TEST_F(BackupTest, VanishedOrUnopenedArchiveIsReported)
{
    bc::CofraStore& s = open();
    fill(s, 10);
    const QString dest = out + "/backup.db";
    ASSERT_TRUE(bctest::writeFile(dest, "previous backup"));
    // The archive file is removed while the store still holds it open.
    ASSERT_TRUE(QFile::remove(path));
    const bc::BackupResult r = s.backup(dest);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.refusedLiveArchive);
    // The error names the missing archive path.
    EXPECT_TRUE(r.error.contains(path)) << r.error.toStdString();
    EXPECT_EQ(bctest::fileBytes(dest), QByteArray("previous backup"));
    EXPECT_EQ(filesIn(out), QStringList { "backup.db" });

    // A store whose database could not be opened (a folder stands where the file should be).
    store.reset();
    // The companions are removed and a folder is made at the archive's path, so the next open
    // fails.
    QFile::remove(path + "-wal");
    QFile::remove(path + "-shm");
    ASSERT_TRUE(QDir().mkpath(path));
    bc::CofraStore& broken = open();
    // isOpen being false confirms the backup below runs against a store that never opened.
    ASSERT_FALSE(broken.isOpen());
    const bc::BackupResult closed = broken.backup(dest);
    EXPECT_FALSE(closed.ok);
    EXPECT_FALSE(closed.error.isEmpty());
    EXPECT_EQ(bctest::fileBytes(dest), QByteArray("previous backup"));
}

TEST_F(BackupTest, CopyTakenWhileCapturesAreWrittenIsOneConsistentState)
{
    bc::CofraStore& s = open();
    // Large enough that the copy takes many steps, so captures land between them.
    fill(s, 6000, 1500);
    const int before = s.count();

    std::atomic<bool> stop { false };
    std::atomic<int> written { 0 };
    // The writer inserts rows with noteIds from 100000 upward, one about every 200 microseconds,
    // until stop is set.
    std::thread writer([&] {
        qint64 id = 100000;
        while (!stop.load()) {
            if (s.insertSystem(notification().bundle("com.live").title("live").body(QString(1500, u'x')).at(kNow).noteId(id++)))
                written.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Waiting for 20 live rows makes sure the backup starts while writes are already under way.
    while (written.load() < 20)
        std::this_thread::yield();
    const int startedWith = s.count();
    const bc::BackupResult r = s.backup(out + "/during.db");
    const int endedWith = s.count();
    stop = true;
    writer.join();

    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString copy = out + "/during.db";
    EXPECT_EQ(shell(copy, "PRAGMA integrity_check;"), "ok");
    const int copied = shell(copy, "SELECT COUNT(*) FROM notifications;").toInt();
    // Every row committed before the backup began is there, and the live rows form an unbroken
    // run from the first: the copy is the archive at one moment, not a mix of moments.
    EXPECT_GE(copied, startedWith);
    EXPECT_LE(copied, endedWith);
    EXPECT_GT(startedWith, before);
    // More than one capture committing during the backup shows writes ran between its steps
    // instead of waiting for all of it.
    EXPECT_GT(endedWith, startedWith + 1) << "captures waited for the whole copy";
    const int live = copied - before;
    // The live noteIds in the copy must run unbroken from 100000 to 99999+live; COALESCE makes
    // zero live rows read "0|100000|99999", which the same format matches.
    EXPECT_EQ(shell(copy, "SELECT COUNT(*), COALESCE(MIN(system_note_id), 100000), COALESCE(MAX(system_note_id), 99999)"
                          " FROM notifications WHERE bundle_id = 'com.live';"),
        QString("%1|100000|%2").arg(live).arg(99999 + live));
    // The filled rows have noteIds 1..6000 and must all be present.
    EXPECT_EQ(shell(copy, "SELECT COUNT(*) FROM notifications WHERE system_note_id <= 6000;"), QString::number(before));
}

// The store's lock goes to the threads in the order they asked: a backup that releases it
// between steps and asks again at once queues behind a capture that was already waiting.
TEST(FairMutex, AThreadThatAsksAgainQueuesBehindTheWaitingOne)
{
    bc::FairMutex mutex;
    std::vector<std::string> order;
    std::mutex orderLock;
    const auto note = [&](const char* what) {
        std::lock_guard g(orderLock);
        order.emplace_back(what);
    };
    // The main thread takes the lock first so the waiter blocks on it.
    mutex.lock();
    std::thread waiter([&] {
        mutex.lock();
        note("waiter");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        note("waiter done");
        mutex.unlock();
    });
    // Spinning until waiting() is nonzero ensures the waiter is queued before the first unlock.
    while (mutex.waiting() == 0)
        std::this_thread::yield();
    // An unfair lock could hand itself straight back to this thread on each unlock and lock; a
    // fair one must give it to the waiter first.
    for (int step = 0; step < 3; ++step) {
        mutex.unlock();
        mutex.lock();
        note("stepper");
    }
    mutex.unlock();
    waiter.join();
    // Five notes: the waiter's two and three from the stepper, with the waiter's both first
    // because the stepper's lock waits out its 20 ms sleep.
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0], "waiter");
    EXPECT_EQ(order[1], "waiter done");
}
