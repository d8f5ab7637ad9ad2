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

} // namespace

TEST(InotifyFileWatcher, ReportsWritesToTheFileItFound)
{
    const QString dir = QDir::homePath();
    const QString path = dir + "/watched";
    bc::InotifyFileWatcher watcher;
    EXPECT_FALSE(watcher.watch(path)); // not there yet
    append(path, "a");
    ASSERT_TRUE(watcher.watch(path));
    QStringList reports;
    QObject::connect(&watcher, &bc::FileWatcher::fileWritten, [&](const QString& p) { reports << p; });

    append(path, "b");
    ASSERT_TRUE(bctest::waitUntil([&] { return !reports.isEmpty(); }, 2000));
    EXPECT_EQ(reports.first(), path);

    // A file put in its place is another file: nothing more is reported.
    ASSERT_TRUE(QFile::rename(path, dir + "/old"));
    append(path, "c");
    reports.clear();
    append(path, "d");
    bctest::waitUntil([] { return false; }, 200);
    EXPECT_TRUE(reports.isEmpty());
    // Writes to the moved original still count: the watch follows the file, not the name.
    append(dir + "/old", "e");
    EXPECT_TRUE(bctest::waitUntil([&] { return !reports.isEmpty(); }, 2000));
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
