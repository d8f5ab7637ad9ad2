#include "support/TestUtil.h"
#include "support/fakes/FakeFileWatcher.h"

#include <QDir>
#include <QMap>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>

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
    // The file now at `path` is reported as written and as another file, once, and its writes
    // are reported from then on.
    void expectReplacedAndFollowed(const QString& path)
    {
        ASSERT_TRUE(waitWritten(path));
        EXPECT_EQ(replaced, QStringList { path });
        clear();
        append(path, "more");
        EXPECT_TRUE(waitWritten(path));
    }

    QStringList written;
    QStringList replaced;
};

// A file in the home folder, watched, and another watched beside it: a reported write to the other
// marks how far the watcher has read its events.
struct WatchedBeside {
    const QString dir = QDir::homePath();
    const QString path = dir + "/watched";
    const QString other = dir + "/other";
    bc::InotifyFileWatcher watcher;
    Reports reports { watcher };
    bool watched = false;

    WatchedBeside()
    {
        append(path, "a");
        append(other, "");
        watched = watcher.watch(path) && watcher.watch(other);
    }
};

// The inotify watches this process holds, as the kernel lists them: inode number -> mask.
QMap<quint64, quint32> inotifyWatches()
{
    QMap<quint64, quint32> out;
    const QDir fds(QStringLiteral("/proc/self/fdinfo"));
    for (const QString& fd : fds.entryList(QDir::Files)) {
        QFile info(fds.filePath(fd));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (!line.startsWith("inotify "))
                continue;
            quint64 ino = 0;
            quint32 mask = 0;
            for (const QByteArray& field : line.split(' ')) {
                if (field.startsWith("ino:"))
                    ino = field.mid(4).toULongLong(nullptr, 16);
                else if (field.startsWith("mask:"))
                    mask = field.mid(5).toUInt(nullptr, 16);
            }
            out.insert(ino, mask);
        }
    }
    return out;
}

quint64 inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The folders from the root down to `folder`.
QStringList foldersDownTo(const QString& folder)
{
    QStringList out { QStringLiteral("/") };
    QString prefix;
    for (const QString& part : folder.split('/', Qt::SkipEmptyParts))
        out << (prefix += '/' + part);
    return out;
}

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
    reports.expectReplacedAndFollowed(path);
}

// As when the system writes a new database beside the old one and renames it over it.
TEST(InotifyFileWatcher, FollowsAFileRenamedOverThePath)
{
    WatchedBeside files;
    ASSERT_TRUE(files.watched);
    const QString& path = files.path;
    const QString& other = files.other;
    Reports& reports = files.reports;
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
    reports.expectReplacedAndFollowed(path);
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

// The file at the path is removed, and the watcher has read that, before another file is renamed
// onto the path: only the folder's event of an entry moved in tells of it.
TEST(InotifyFileWatcher, FollowsAFileRenamedOntoAPathThatHadNone)
{
    WatchedBeside files;
    ASSERT_TRUE(files.watched);
    const QString& dir = files.dir;
    const QString& path = files.path;
    const QString& other = files.other;
    Reports& reports = files.reports;
    bc::InotifyFileWatcher& watcher = files.watcher;

    ASSERT_TRUE(QFile::remove(path));
    append(other, "x");
    ASSERT_TRUE(reports.waitWritten(other));
    // Still watched: the next file at the path will be reported.
    EXPECT_TRUE(watcher.watch(path));
    reports.clear();
    append(dir + "/incoming", "new");
    ASSERT_TRUE(QFile::rename(dir + "/incoming", path));
    reports.expectReplacedAndFollowed(path);
}

// Installers remove a folder, or a folder above it, and make it again, or move a folder they
// prepared elsewhere into its place: the watch follows the path down again as its folders come
// back, and the file at the path is new content, reported once. A file that left with its folder
// reports nothing more, and the folder the path is in is watched again. Each case starts from
// root/a/b/watched and ends with a file there again; `settle` lets the watcher read what happened
// so far, so that the folders come back one by one under its eyes. Without it they are all back
// before it reads the first event.
TEST(InotifyFileWatcher, FollowsThePathWhenItsFoldersAreRemovedAndMadeAgain)
{
    using Change = std::function<void(const QString& root, const std::function<void()>& settle)>;
    const auto removeFolder = [](const QString& folder) { ASSERT_TRUE(QDir(folder).removeRecursively()); };
    const auto makeFolder = [](const QString& folder) { ASSERT_TRUE(QDir().mkpath(folder)); };
    const struct {
        const char* name;
        Change change;
        const char* leftWith; // where the old file went, if it still exists
    } cases[] = {
        { "its folder removed and made again",
            [&](const QString& root, const auto& settle) {
                removeFolder(root + "/a/b");
                settle();
                makeFolder(root + "/a/b");
                settle();
                append(root + "/a/b/watched", "new");
            },
            nullptr },
        { "its folder removed and made again with the file before the watcher looks",
            [&](const QString& root, const auto&) {
                removeFolder(root + "/a/b");
                makeFolder(root + "/a/b");
                append(root + "/a/b/watched", "new");
            },
            nullptr },
        { "nested folders removed and made again one by one",
            [&](const QString& root, const auto& settle) {
                removeFolder(root + "/a");
                settle();
                makeFolder(root + "/a");
                settle();
                makeFolder(root + "/a/b");
                settle();
                append(root + "/a/b/watched", "new");
            },
            nullptr },
        { "nested folders removed, and a tree made elsewhere moved into their place",
            [&](const QString& root, const auto& settle) {
                removeFolder(root + "/a");
                settle();
                makeFolder(root + "/prepared/b");
                append(root + "/prepared/b/watched", "new");
                ASSERT_TRUE(QFile::rename(root + "/prepared", root + "/a"));
            },
            nullptr },
        { "its folder renamed away and another made",
            [&](const QString& root, const auto& settle) {
                ASSERT_TRUE(QFile::rename(root + "/a/b", root + "/old"));
                settle();
                makeFolder(root + "/a/b");
                append(root + "/a/b/watched", "new");
            },
            "/old/watched" },
        { "a folder above renamed away and the folders made again",
            [&](const QString& root, const auto& settle) {
                ASSERT_TRUE(QFile::rename(root + "/a", root + "/old"));
                settle();
                makeFolder(root + "/a/b");
                append(root + "/a/b/watched", "new");
            },
            "/old/b/watched" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = QDir::homePath() + "/" + QString::fromLatin1(c.name).replace(' ', '-');
        const QString path = root + "/a/b/watched";
        const QString other = QDir::homePath() + "/other"; // its reports mark how far the events were read
        makeFolder(root + "/a/b");
        append(path, "old");
        append(other, "");
        bc::InotifyFileWatcher watcher;
        ASSERT_TRUE(watcher.watch(path));
        ASSERT_TRUE(watcher.watch(other));
        Reports reports(watcher);
        const auto settle = [&] {
            reports.written.removeAll(other);
            append(other, "x");
            ASSERT_TRUE(reports.waitWritten(other));
        };

        c.change(root, settle);
        if (!reports.waitWritten(path)) {
            ADD_FAILURE() << "the file back at the path was not reported";
            continue;
        }
        settle(); // every event of the change read
        EXPECT_EQ(reports.replaced, QStringList { path });
        reports.clear();

        append(path, "more");
        EXPECT_TRUE(reports.waitWritten(path));
        EXPECT_TRUE(reports.replaced.isEmpty());
        EXPECT_TRUE(watcher.watch(path));

        // The folder is watched again too: a file made anew at the path is found.
        reports.clear();
        ASSERT_TRUE(QFile::remove(path));
        settle();
        append(path, "anew");
        EXPECT_TRUE(reports.waitWritten(path));
        EXPECT_EQ(reports.replaced, QStringList { path });

        // What the watcher keeps in the end is what it would keep had nothing happened: the
        // two files, and the folders down to them, of which only the files' own are told of
        // entries made in them. Nothing is left on the folders that went, and a folder that
        // was the nearest to the path for a while no longer wakes the watcher for its entries.
        QMap<quint64, QString> names;
        const QStringList kept = foldersDownTo(root + "/a/b") << path << other;
        for (const QString& name : kept)
            names.insert(inodeOf(name), QString(name).replace(QDir::homePath(), "~"));
        const auto describe = [&](const QMap<quint64, quint32>& watches) {
            QStringList out;
            for (auto it = watches.begin(); it != watches.end(); ++it)
                out << names.value(it.key(), QStringLiteral("inode %1").arg(it.key()))
                        + (it.value() & (IN_CREATE | IN_MOVED_TO) ? " and its entries" : "");
            out.sort();
            return out;
        };
        QMap<quint64, quint32> expected;
        for (auto it = names.begin(); it != names.end(); ++it)
            expected.insert(it.key(), 0);
        expected[inodeOf(root + "/a/b")] = IN_CREATE;
        expected[inodeOf(QDir::homePath())] = IN_CREATE;
        EXPECT_EQ(describe(inotifyWatches()), describe(expected));

        if (c.leftWith) {
            reports.clear();
            append(root + c.leftWith, "after it left");
            settle();
            EXPECT_FALSE(reports.written.contains(path)) << "a write to the file that left was reported under the path";
        }
    }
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
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(watcher.watch(path)); // as the real one: a path watched already stays so
}
