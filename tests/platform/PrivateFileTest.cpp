#include "platform/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
    EXPECT_EQ(error, QStringLiteral("No such file or directory"));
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
