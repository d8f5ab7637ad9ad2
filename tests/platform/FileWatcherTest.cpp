#include "support/TestUtil.h"
#include "support/fakes/FakeFileWatcher.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

void append(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(bytes);
}

// What a watcher reported, in order.
struct Reports {
    explicit Reports(bc::FileWatcher& watcher)
    {
        QObject::connect(&watcher, &bc::FileWatcher::fileWritten, [this](const QString& p) { written << p; });
        QObject::connect(&watcher, &bc::FileWatcher::fileReplaced, [this](const QString& p) { replaced << p; });
    }
    bool waitWritten(const QString& path) { return bctest::waitUntil([&] { return written.contains(path); }, 5000); }
    void clear()
    {
        written.clear();
        replaced.clear();
    }

    QStringList written;
    QStringList replaced;
};

} // namespace

// A watcher follows the path it was given: writes to a file moved away from it are not reported,
// and a file made at the path later is watched in its place.
TEST(InotifyFileWatcher, ReportsWritesToTheFileAtThePath)
{
    const QString dir = QDir::homePath();
    const QString path = dir + "/watched";
    const QString other = dir + "/other"; // watched beside it: its reports mark how far the events were read
    append(other, "");
    bc::InotifyFileWatcher watcher;
    EXPECT_FALSE(watcher.watch(path)); // not there yet
    append(path, "a");
    ASSERT_TRUE(watcher.watch(path));
    ASSERT_TRUE(watcher.watch(other));
    Reports reports(watcher);

    append(path, "b");
    ASSERT_TRUE(reports.waitWritten(path));

    ASSERT_TRUE(QFile::rename(path, dir + "/moved"));
    reports.clear();
    append(dir + "/moved", "c");
    append(other, "x");
    ASSERT_TRUE(reports.waitWritten(other));
    EXPECT_FALSE(reports.written.contains(path)) << "a write to the file moved away was reported under the path";

    reports.clear();
    append(path, "d"); // a file at the path again
    ASSERT_TRUE(reports.waitWritten(path));
    EXPECT_EQ(reports.replaced, QStringList { path });
    reports.clear();
    append(path, "e");
    EXPECT_TRUE(reports.waitWritten(path));
}

// As when the system writes a new database beside the old one and renames it over it.
TEST(InotifyFileWatcher, FollowsAFileRenamedOverThePath)
{
    const QString dir = QDir::homePath();
    const QString path = dir + "/watched";
    const QString other = dir + "/other";
    append(path, "a");
    append(other, "");
    bc::InotifyFileWatcher watcher;
    ASSERT_TRUE(watcher.watch(path));
    ASSERT_TRUE(watcher.watch(other));
    Reports reports(watcher);
    QFile replacedFile(path); // still open, and written, after it left the path
    ASSERT_TRUE(replacedFile.open(QIODevice::Append));

    append(path + ".new", "new");
    ASSERT_TRUE(bctest::renameOver(path + ".new", path));
    ASSERT_TRUE(reports.waitWritten(path));
    EXPECT_EQ(reports.replaced, QStringList { path });

    reports.clear();
    append(path, "b");
    ASSERT_TRUE(reports.waitWritten(path));
    EXPECT_TRUE(reports.replaced.isEmpty());

    reports.clear();
    replacedFile.write("c");
    replacedFile.flush();
    append(other, "x");
    ASSERT_TRUE(reports.waitWritten(other));
    EXPECT_FALSE(reports.written.contains(path)) << "a write to the replaced file was reported under the path";
}

TEST(InotifyFileWatcher, FollowsAFileRemovedAndMadeAgain)
{
    const QString path = QDir::homePath() + "/watched";
    append(path, "a");
    bc::InotifyFileWatcher watcher;
    ASSERT_TRUE(watcher.watch(path));
    Reports reports(watcher);

    ASSERT_TRUE(QFile::remove(path));
    append(path, "b");
    ASSERT_TRUE(reports.waitWritten(path));
    EXPECT_EQ(reports.replaced, QStringList { path });

    reports.clear();
    append(path, "c");
    EXPECT_TRUE(reports.waitWritten(path));
}

// inotify keeps one watch per inode: the folder of two watched files, itself watched too, is
// watched once for all three.
TEST(InotifyFileWatcher, WatchesThatShareAFolderEachFollowTheirPath)
{
    const QString dir = QDir::homePath() + "/folder";
    const QString a = dir + "/a";
    const QString b = dir + "/b";
    QDir().mkpath(dir);
    append(a, "a");
    append(b, "b");
    bc::InotifyFileWatcher watcher;
    ASSERT_TRUE(watcher.watch(a));
    ASSERT_TRUE(watcher.watch(b));
    ASSERT_TRUE(watcher.watch(dir)); // a write to a file in it counts for the folder
    Reports reports(watcher);

    append(a + ".new", "new a");
    ASSERT_TRUE(bctest::renameOver(a + ".new", a));
    ASSERT_TRUE(reports.waitWritten(a));
    EXPECT_EQ(reports.replaced, QStringList { a });

    reports.clear();
    ASSERT_TRUE(QFile::remove(b));
    append(b, "new b");
    ASSERT_TRUE(reports.waitWritten(b));
    EXPECT_EQ(reports.replaced, QStringList { b });

    reports.clear();
    append(a, "more");
    ASSERT_TRUE(reports.waitWritten(a));
    EXPECT_TRUE(reports.waitWritten(dir));
    EXPECT_FALSE(reports.written.contains(b));
}

TEST(FakeFileWatcher, FiresOnlyForWatchedFiles)
{
    const QString path = QDir::homePath() + "/f";
    bc::FakeFileWatcher watcher;
    QSignalSpy spy(&watcher, &bc::FileWatcher::fileWritten);
    EXPECT_FALSE(watcher.watch(path));
    EXPECT_FALSE(watcher.fire(path));
    append(path, "x");
    EXPECT_TRUE(watcher.watch(path));
    EXPECT_TRUE(watcher.fire(path));
    EXPECT_EQ(spy.count(), 1);
}
