// The engine against real files and real file events in the test's temporary HOME: another
// SQLite connection writes the system's databases while the engine runs.

#include "CaptureFixture.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace bctest;
using Blob = bctest::UsernotedBlob;
using bc::NotificationListener;

namespace {

QStringList titles(const QList<bc::CapturedNotification>& list)
{
    QStringList out;
    for (const auto& n : list)
        out << n.title;
    return out;
}

} // namespace

class EndToEndTest : public CaptureTest {
protected:
    std::unique_ptr<UsernotedDbBuilder> db = std::make_unique<UsernotedDbBuilder>(usernotedPathInHome());
    bc::InotifyFileWatcher watcher;

    void SetUp() override
    {
        db->addApp(1, QStringLiteral("com.example.Notes"));
        db->addApp(2, QStringLiteral("com.example.Chat"));
    }

    std::unique_ptr<NotificationListener> startListener()
    {
        auto listener = makeListener(&watcher);
        listener->start();
        EXPECT_TRUE(waitUntil([&] { return listener->hasPollTimer(); }));
        EXPECT_TRUE(waitIdle(*listener));
        return listener;
    }

    bool archived(const QString& title) { return isArchived(title); }

    // Legacy note i as the system writes it: the same id, texts and date in every file that holds it.
    void addLegacyNote(LegacyDbBuilder& legacy, int i)
    {
        legacy.addNotification(i, 1,
            LegacyBlob::notification(QStringLiteral("Legacy %1").arg(i), QStringLiteral("Body"), secondsAgo(1000 - i)));
    }

    // The engine started on a legacy database that holds notes 1 to 3 of app 1 (Mail), and has
    // archived them.
    std::unique_ptr<NotificationListener> startOnThreeLegacyNotes(LegacyDbBuilder& legacy)
    {
        legacy.addApp(1, QStringLiteral("com.example.Mail"));
        for (int i = 1; i <= 3; ++i)
            addLegacyNote(legacy, i);
        auto listener = startListener();
        EXPECT_TRUE(listener->hasLegacyWatch());
        EXPECT_EQ(archivedTitles(), legacyTitles(3));
        return listener;
    }

    // A database made at `path` while the engine runs, with notes 1 to 9, then note 10 written to
    // it: every note is archived, none twice, without a restart.
    void expectANewDatabaseArchivedWhole(const QString& path, NotificationListener& listener)
    {
        LegacyDbBuilder next(path);
        next.addApp(1, QStringLiteral("com.example.Mail"));
        for (int i = 1; i <= 9; ++i)
            addLegacyNote(next, i);
        EXPECT_TRUE(waitUntil([&] { return archivedTitles() == legacyTitles(9); }, 10000))
            << archivedTitles().join(", ").toStdString();

        addLegacyNote(next, 10);
        EXPECT_TRUE(waitUntil([&] { return archived("Legacy 10"); }, 10000));
        ASSERT_TRUE(waitIdle(listener));
        EXPECT_EQ(archivedTitles(), legacyTitles(10));
    }

    // Returns once the engine's watcher has read every file event that came before: the watcher
    // also watches a file of the test's, and the report of a write to it comes after them.
    void letTheWatcherRead()
    {
        const QString fence = QDir::homePath() + "/fence";
        ASSERT_TRUE(writeFile(fence, {}));
        ASSERT_TRUE(watcher.watch(fence));
        bool reported = false;
        const auto connection = QObject::connect(&watcher, &bc::FileWatcher::fileWritten,
            [&](const QString& path) { reported = reported || path == fence; });
        ASSERT_TRUE(writeFile(fence, "x"));
        EXPECT_TRUE(waitUntil([&] { return reported; }));
        QObject::disconnect(connection);
    }

    // The titles of legacy notes 1 to last, sorted as archivedTitles() sorts them.
    static QStringList legacyTitles(int last)
    {
        QStringList out;
        for (int i = 1; i <= last; ++i)
            out << QStringLiteral("Legacy %1").arg(i);
        out.sort();
        return out;
    }
};

TEST_F(EndToEndTest, StartCatchesUpLogsAndPublishesTheNewest500)
{
    for (int i = 0; i < 520; ++i) {
        bc::CapturedNotification n;
        n.appBundleId = "reminders";
        n.appName = "Reminders";
        n.title = QStringLiteral("Banner %1").arg(i);
        n.timestamp = clock.now().addSecs(-40 * 86400 - i);
        ASSERT_TRUE(store->insert(n));
    }
    db->addRecord(1, 1, Blob::request("Too old", "x"), secondsAgo(31 * kDay));
    db->addRecord(2, 1, Blob::request("While away", "x"), secondsAgo(2 * kDay));
    db->addRecord(3, 2, Blob::request("Chatty", "x"), secondsAgo(kDay));
    preferences.setExcludedBundleIds({ "com.example.Chat" });

    auto listener = startListener();
    EXPECT_TRUE(archived("While away"));
    EXPECT_FALSE(archived("Too old"));
    EXPECT_FALSE(archived("Chatty"));
    EXPECT_EQ(listener->notifications().size(), 500);
    EXPECT_EQ(listener->notifications().first().title, "While away");
    const QStringList log = logMessages();
    // The loaded line counts the page read, at most 500.
    EXPECT_TRUE(log.contains("Cofra loaded — 500 notifications")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("Resuming from timestamp " + NotificationListener::formatTimestamp(secondsAgo(30 * kDay))));
    EXPECT_TRUE(log.contains("File watcher active on WAL"));
    EXPECT_TRUE(log.contains("Poll timer active (30s interval)"));
    EXPECT_EQ(diagnostics.dbStatus(), "Polling every 30s");
    EXPECT_EQ(diagnostics.capturedTotal(), 500);
}

TEST_F(EndToEndTest, ARecordWrittenLaterArrivesWithoutTheTimer)
{
    auto listener = startListener();
    ASSERT_TRUE(listener->hasUsernotedWatch());
    // The poll timer runs on the test's clock and never fires here: only the file event can
    // bring the record.
    db->addRecord(10, 1, Blob::request("Just now", "Hello"), secondsAgo(20));
    ASSERT_TRUE(waitUntil([&] { return archived("Just now"); }, 5000));
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_EQ(titles(listener->notifications()).value(0), "Just now");
    EXPECT_TRUE(logMessages().contains("Captured notification from [Notes]"));
    EXPECT_EQ(diagnostics.capturedTotal(), 1);

    // Excluded apps stay out; removing the app from the list lets its next record in.
    preferences.setExcludedBundleIds({ "com.example.Chat" });
    db->addRecord(11, 2, Blob::request("Kept out", "x"), secondsAgo(10));
    ASSERT_TRUE(waitUntil([&] { return listener->lastSeenRecIds().contains(11); }, 5000));
    EXPECT_FALSE(archived("Kept out"));
    preferences.setExcludedBundleIds({});
    db->addRecord(12, 2, Blob::request("Let in", "x"), secondsAgo(5));
    ASSERT_TRUE(waitUntil([&] { return archived("Let in"); }, 5000));
}

TEST_F(EndToEndTest, WithoutLogFileTheTimerAloneBringsRecords)
{
    db->close();
    auto listener = startListener();
    EXPECT_FALSE(listener->hasUsernotedWatch());
    EXPECT_EQ(diagnostics.dbStatus(), "Polling every 30s");
    UsernotedDbBuilder writer(usernotedPathInHome()); // creates the log anew: not watched
    writer.addRecord(20, 1, Blob::request("By timer", "x"), clock.now2001());
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(archived("By timer"));
    clock.advance(NotificationListener::kPollIntervalMs);
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_TRUE(archived("By timer"));
}

TEST_F(EndToEndTest, RestartStoresNothingTwice)
{
    db->addRecord(1, 1, Blob::request("One", "x"), secondsAgo(3 * kDay));
    db->addRecord(2, 1, Blob::request("Two", "x"), secondsAgo(2 * kDay));
    {
        auto listener = startListener();
        db->addRecord(3, 1, Blob::request("Three", "x"), secondsAgo(kDay));
        ASSERT_TRUE(waitUntil([&] { return archived("Three"); }, 5000));
    }
    EXPECT_EQ(store->count(), 3);
    // Written while the program was not running.
    db->addRecord(4, 1, Blob::request("Four", "x"), secondsAgo(100));
    store = makeStore();
    auto listener = startListener();
    EXPECT_EQ(store->count(), 4);
    EXPECT_TRUE(archived("Four"));
    poll(*listener);
    EXPECT_EQ(store->count(), 4);
    // The start-up count is the page the catch-up read (3 rows, when the catch-up itself stores
    // "Four" afterwards) or, when the first poll stored "Four" and published first, that newer page.
    EXPECT_GE(diagnostics.capturedTotal(), 3);
    EXPECT_LE(diagnostics.capturedTotal(), 4);
}

TEST_F(EndToEndTest, AWriteToTheLegacyDatabaseImportsIt)
{
    LegacyDbBuilder legacy(legacyFolderInHome() + "/db2.db");
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    legacy.addNotification(1, 1, LegacyBlob::notification(QStringLiteral("Before start"), std::nullopt, secondsAgo(60)));
    auto listener = startListener();
    ASSERT_TRUE(listener->hasLegacyWatch());
    EXPECT_TRUE(archived("Before start"));
    EXPECT_EQ(listener->lastSeenNoteId(), 1);

    legacy.addNotification(2, 1, LegacyBlob::notification(QStringLiteral("Legacy live"), QStringLiteral("Body"), secondsAgo(1)));
    ASSERT_TRUE(waitUntil([&] { return archived("Legacy live"); }, 5000));
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_TRUE(logMessages().contains("Notification from [Mail]"));
    EXPECT_EQ(listener->lastSeenNoteId(), 2);
    EXPECT_EQ(defaults.integer("lastSeenSystemNoteId"), 2);
    EXPECT_EQ(titles(listener->notifications()).value(0), "Legacy live");
}

// As on a running system: the service keeps its connection open (so its log stays), and records
// are written by another process. Each arrives through the write event alone (the test's clock
// never moves, so the poll timer never fires).
TEST_F(EndToEndTest, RecordsWrittenByAnotherProcessArriveWithoutTheTimer)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        GTEST_SKIP() << "the sqlite3 shell is not installed (scripts/install-deps installs it)";
    auto listener = startListener();
    ASSERT_TRUE(listener->hasUsernotedWatch());
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(shell, { db->path() });
    ASSERT_TRUE(writer.waitForStarted());
    for (int i = 1; i <= 3; ++i) {
        const QString title = QStringLiteral("From another process %1").arg(i);
        const QByteArray blob = Blob::request(title, QStringLiteral("x"));
        writer.write(QStringLiteral("INSERT INTO record (rec_id, app_id, data, delivered_date) VALUES (%1, 1, X'%2', %3);\n")
                         .arg(100 + i)
                         .arg(QString::fromLatin1(blob.toHex()))
                         .arg(secondsAgo(10 - i), 0, 'f', 3)
                         .toUtf8());
        EXPECT_TRUE(waitUntil([&] { return archived(title); }, 5000)) << i;
    }
    writer.closeWriteChannel();
    EXPECT_TRUE(writer.waitForFinished());
    EXPECT_TRUE(QFileInfo::exists(db->path() + "-wal"));
}

// The system replaces the legacy database while the program runs: a new file written beside it is
// renamed over it. The new file holds the old notes again (same ids, texts and dates) and new
// ones above them, and its app table names app 1 otherwise. Every note is archived once, the new
// ones under the new file's names, and a note written to the new file later arrives too.
TEST_F(EndToEndTest, ALegacyDatabaseRenamedOverTheOldOneIsReadWithoutARestart)
{
    const QString path = legacyFolderInHome() + "/db2.db";
    LegacyDbBuilder old(path); // its writer keeps the replaced file open
    auto listener = startOnThreeLegacyNotes(old);

    {
        LegacyDbBuilder next(path + ".new");
        next.addApp(1, QStringLiteral("com.example.Calendar"));
        for (int i = 1; i <= 9; ++i)
            addLegacyNote(next, i);
    }
    ASSERT_TRUE(renameOver(path + ".new", path));
    EXPECT_TRUE(waitUntil([&] { return archivedTitles() == legacyTitles(9); }, 10000)) << archivedTitles().join(", ").toStdString();

    LegacyDbBuilder writer(path);
    addLegacyNote(writer, 10);
    EXPECT_TRUE(waitUntil([&] { return archived("Legacy 10"); }, 10000));
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_EQ(archivedTitles(), legacyTitles(10));
    for (const auto& n : store->fetch(100)) {
        const bool fromOldFile = legacyTitles(3).contains(n.title);
        EXPECT_EQ(n.appBundleId, fromOldFile ? "com.example.Mail" : "com.example.Calendar") << n.title.toStdString();
    }
    EXPECT_EQ(listener->legacyAppNameCache().value(1), "com.example.Calendar");
}

// The same when the legacy database is removed and a new one is made at its path.
TEST_F(EndToEndTest, ALegacyDatabaseRemovedAndMadeAgainIsReadWithoutARestart)
{
    const QString path = legacyFolderInHome() + "/db2.db";
    auto old = std::make_unique<LegacyDbBuilder>(path);
    auto listener = startOnThreeLegacyNotes(*old);

    old.reset();
    ASSERT_TRUE(QFile::remove(path));
    expectANewDatabaseArchivedWhole(path, *listener);
}

// The last connection to the usernoted database removes its log as it closes, and the next one
// makes a new log (as when the database is made anew): the watch follows the path, so a record
// written to the new log arrives through its write event (the test's clock never moves).
TEST_F(EndToEndTest, ALogRemovedAndMadeAgainIsStillWatched)
{
    auto listener = startListener();
    ASSERT_TRUE(listener->hasUsernotedWatch());
    const QString wal = db->path() + "-wal";
    db->close();
    ASSERT_FALSE(QFileInfo::exists(wal));
    db = std::make_unique<UsernotedDbBuilder>(usernotedPathInHome());
    db->addRecord(30, 1, Blob::request("In the new log", "x"), secondsAgo(5));
    ASSERT_TRUE(QFileInfo::exists(wal));
    EXPECT_TRUE(waitUntil([&] { return archived("In the new log"); }, 10000));
}

// A legacy database made anew while the program runs numbers its notes from 1 again: the new file,
// renamed over the old one, holds nine other notes under the ids the old one used and beyond its
// cursor. Every note of both files is archived once, within seconds, and a later write arrives too.
TEST_F(EndToEndTest, ALegacyDatabaseMadeAnewUnderTheSameIdsIsReadWithoutARestart)
{
    const QString path = legacyFolderInHome() + "/db2.db";
    LegacyDbBuilder old(path); // its writer keeps the replaced file open
    auto listener = startOnThreeLegacyNotes(old);

    const auto anew = [this](LegacyDbBuilder& legacy, int i) {
        legacy.addNotification(i, 1,
            LegacyBlob::notification(QStringLiteral("Anew %1").arg(i), QStringLiteral("Body"),
                i % 2 ? std::optional<double>(secondsAgo(100 - i)) : std::nullopt));
    };
    QStringList expected = legacyTitles(3);
    {
        LegacyDbBuilder next(path + ".new");
        next.addApp(1, QStringLiteral("com.example.Mail"));
        for (int i = 1; i <= 9; ++i) {
            anew(next, i);
            expected << QStringLiteral("Anew %1").arg(i);
        }
    }
    ASSERT_TRUE(renameOver(path + ".new", path));
    expected.sort();
    EXPECT_TRUE(waitUntil([&] { return archivedTitles() == expected; }, 10000)) << archivedTitles().join(", ").toStdString();

    LegacyDbBuilder writer(path);
    anew(writer, 10);
    expected << QStringLiteral("Anew 10");
    expected.sort();
    EXPECT_TRUE(waitUntil([&] { return archived("Anew 10"); }, 10000));
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_EQ(archivedTitles(), expected);
}

// An installer removes the legacy folder while the program runs, and makes it again with a
// database at the same path that holds the old notes again and new ones; later a note is written
// to it. The watcher has seen the folder go before it comes back, so only a watch armed again on
// the folders that remain can find the new one. Every note is archived once, within seconds.
TEST_F(EndToEndTest, ALegacyFolderRemovedAndMadeAgainIsReadWithoutARestart)
{
    const QString folder = legacyFolderInHome();
    const QString path = folder + "/db2.db";
    auto old = std::make_unique<LegacyDbBuilder>(path);
    auto listener = startOnThreeLegacyNotes(*old);

    old.reset();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    letTheWatcherRead();
    expectANewDatabaseArchivedWhole(path, *listener);
}

// The same for the folder of the usernoted database: removed with the database and its log, then
// made again with a new database, numbered from 1, to which a record is written once the watcher
// has seen the folder back. The test's clock never moves, so the poll timer never fires: only the
// log's write events can bring the records.
TEST_F(EndToEndTest, AUsernotedFolderRemovedAndMadeAgainIsStillWatched)
{
    db->addRecord(1, 1, Blob::request("Before 1", "x"), secondsAgo(300));
    db->addRecord(2, 1, Blob::request("Before 2", "x"), secondsAgo(200));
    auto listener = startListener();
    ASSERT_TRUE(listener->hasUsernotedWatch());
    ASSERT_EQ(archivedTitles(), QStringList({ "Before 1", "Before 2" }));

    const QString folder = QFileInfo(db->path()).absolutePath();
    db.reset();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    letTheWatcherRead();
    db = std::make_unique<UsernotedDbBuilder>(usernotedPathInHome());
    db->addApp(1, QStringLiteral("com.example.Notes"));
    db->addRecord(1, 1, Blob::request("Made again", "x"), secondsAgo(20));
    letTheWatcherRead();
    db->addRecord(2, 1, Blob::request("Written after", "x"), secondsAgo(10));
    EXPECT_TRUE(waitUntil([&] { return archived("Written after"); }, 10000));
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_EQ(archivedTitles(), QStringList({ "Before 1", "Before 2", "Made again", "Written after" }));
}
