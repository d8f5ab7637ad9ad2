#include "platform/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using bc::PrivateFile;

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

void put(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(PrivateFile, ReplacesTheDestinationWholeAndPrivate)
{
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("report.csv"));
    put(dest, "old", 0644);
    const mode_t oldMask = ::umask(0);

    PrivateFile file(dest);
    ASSERT_TRUE(file.open());
    EXPECT_EQ(modeOf(file.temporaryPath()), mode_t(0600)); // private before the first byte
    file.device().write("new content");
    EXPECT_EQ(contents(dest), QByteArray("old"));           // untouched until the commit
    ASSERT_TRUE(file.commit());
    ::umask(oldMask);

    EXPECT_EQ(contents(dest), QByteArray("new content"));
    EXPECT_EQ(modeOf(dest), mode_t(0600));
    EXPECT_EQ(entries(dir.path()), QStringList { QStringLiteral("report.csv") });
}

TEST(PrivateFile, AFailedOrAbandonedWriteLeavesTheDestinationAsItWas)
{
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("keep.txt"));
    put(dest, "precious", 0640);
    {
        PrivateFile file(dest);
        ASSERT_TRUE(file.open());
        file.device().write("half");
    } // abandoned
    EXPECT_EQ(contents(dest), QByteArray("precious"));
    EXPECT_EQ(modeOf(dest), mode_t(0640));
    EXPECT_EQ(entries(dir.path()), QStringList { QStringLiteral("keep.txt") });

    QString error;
    EXPECT_FALSE(PrivateFile::write(dir.filePath(QStringLiteral("missing/x.txt")), "x", &error));
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ENOENT))) << "the system's words, in the user's language";
    // A destination that is a folder: the rename fails and the temporary file goes.
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    EXPECT_FALSE(PrivateFile::write(dir.filePath(QStringLiteral("folder")), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(entries(dir.path()), QStringList { QStringLiteral("keep.txt") });
}

TEST(PrivateFile, WriterThatNeedsAPath)
{
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("copy.db"));
    PrivateFile file(dest);
    ASSERT_TRUE(file.open());
    file.device().close();
    put(file.temporaryPath(), "written by path", 0644); // a writer that recreated the file
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(contents(dest), QByteArray("written by path"));
    EXPECT_EQ(modeOf(dest), mode_t(0600));
}

TEST(PrivateFile, FoldersAreMadePrivateAndTheOwnersOwnBitsKept)
{
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("a/b/Brindlecast"));
    ASSERT_TRUE(PrivateFile::makeFolder(made));
    for (const QString& f : { dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("a/b")), made })
        EXPECT_EQ(modeOf(f), 0700u) << f.toStdString();

    struct Case {
        mode_t before;
        mode_t after;
    };
    for (const Case c : { Case { 0755, 0700 }, Case { 0777, 0700 }, Case { 0555, 0500 }, Case { 0700, 0700 } }) {
        ::chmod(QFile::encodeName(made).constData(), c.before);
        EXPECT_TRUE(PrivateFile::makeFolder(made));
        EXPECT_EQ(modeOf(made), c.after) << std::oct << c.before;
    }
    ::chmod(QFile::encodeName(made).constData(), 0700);

    put(dir.filePath(QStringLiteral("file")), "x", 0644);
    EXPECT_FALSE(PrivateFile::makeFolder(dir.filePath(QStringLiteral("file"))));
    EXPECT_FALSE(PrivateFile::makeFolder(dir.filePath(QStringLiteral("file/sub"))));
    EXPECT_TRUE(PrivateFile::setModeIfOwned(dir.filePath(QStringLiteral("file")), 0600));
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("file"))), 0600u);
    EXPECT_FALSE(PrivateFile::setModeIfOwned(dir.filePath(QStringLiteral("missing")), 0600));
}

// Files and folders of another account (or root's, left by a run with sudo) are not ours to
// change. Only root can give a file away, so only root can show it.
TEST(PrivateFile, SomeoneElsesFilesAndFoldersAreLeftAsTheyAre)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to another account";
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("theirs"));
    const QString file = folder + QStringLiteral("/cofra.db-shm");
    QDir().mkpath(folder);
    put(file, "x", 0444);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    for (const QString& p : { file, folder })
        ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 12345, 12345), 0);

    EXPECT_FALSE(PrivateFile::setModeIfOwned(file, 0600));
    EXPECT_TRUE(PrivateFile::makeFolder(folder));
    EXPECT_EQ(modeOf(file), 0444u);
    EXPECT_EQ(modeOf(folder), 0755u);
}
