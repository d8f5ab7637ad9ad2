#include "platform/PrivateFile.h"

#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using bc::OwnFile;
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

// Everything in the folder, links that lead nowhere included.
QStringList everything(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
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

// A file the user chose replaces whatever has its name: a symbolic link there is replaced by the
// new file, never followed, so the file it led to stays as it was and one it led to that did not
// exist is not made. The settings file alone is written where its link leads.
TEST(PrivateFile, AChosenNameIsReplacedAndALinkThereNeverFollowed)
{
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    put(elsewhere + QStringLiteral("/kept.txt"), "kept", 0644);
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/kept.txt"), dir.filePath(QStringLiteral("first-link"))));

    const QString targets[] = {
        elsewhere + QStringLiteral("/kept.txt"),
        elsewhere + QStringLiteral("/not-yet.txt"),
        dir.filePath(QStringLiteral("first-link")),
    };
    int n = 0;
    for (const QString& target : targets) {
        const QString dest = dir.filePath(QStringLiteral("chosen-%1.txt").arg(++n));
        SCOPED_TRACE(target.toStdString());
        ASSERT_TRUE(QFile::link(target, dest));
        QString error;
        ASSERT_TRUE(PrivateFile::write(dest, "new", &error)) << error.toStdString();
        EXPECT_FALSE(QFileInfo(dest).isSymLink());
        EXPECT_EQ(contents(dest), QByteArray("new"));
        EXPECT_EQ(modeOf(dest), mode_t(0600));
        EXPECT_EQ(contents(elsewhere + QStringLiteral("/kept.txt")), QByteArray("kept"));
        EXPECT_EQ(modeOf(elsewhere + QStringLiteral("/kept.txt")), mode_t(0644));
        EXPECT_EQ(everything(elsewhere), QStringList { QStringLiteral("kept.txt") });
    }
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("first-link"))).isSymLink());

    // The settings file's link stays, and the file it leads to is written, its temporary file
    // beside it.
    const QString settings = dir.filePath(QStringLiteral("defaults.json"));
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/settings.json"), settings));
    ASSERT_TRUE(PrivateFile::write(settings, "{}", nullptr, PrivateFile::Name::settingsThroughLinks));
    EXPECT_TRUE(QFileInfo(settings).isSymLink());
    EXPECT_EQ(contents(elsewhere + QStringLiteral("/settings.json")), QByteArray("{}"));
    EXPECT_EQ(everything(elsewhere), (QStringList { QStringLiteral("kept.txt"), QStringLiteral("settings.json") }));
}

// The program's own files are never what a chosen name replaces. The name is looked at when the
// file is opened and again when it takes the name: one that has come to lead to the archive, a
// file SQLite keeps beside it, a database the file is a copy of, or the settings file meanwhile
// (another process acting in between) is refused then, and every one of those files stays.
TEST(PrivateFile, AChosenNameThatComesToLeadToTheProgramsOwnFilesIsRefused)
{
    const QString archive = bc::paths::archiveDatabase();
    const QString settings = bc::UserDefaults::standardPath();
    ASSERT_TRUE(bctest::writeFile(archive, "SQLite format 3"));
    ASSERT_TRUE(bctest::writeFile(archive + QStringLiteral("-wal"), "log"));
    ASSERT_TRUE(bctest::writeFile(settings, R"({"hasAcceptedEULA": true})"));
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source/copied.db"));
    ASSERT_TRUE(bctest::writeFile(source, "the database copied"));

    enum class Made { link, hardLink };
    struct Case {
        QString leadsTo;
        Made made;
        OwnFile refusal;
    };
    const Case cases[] = {
        { archive, Made::link, OwnFile::archive },
        { archive + QStringLiteral("-wal"), Made::link, OwnFile::archive },
        { archive + QStringLiteral("-journal"), Made::link, OwnFile::archive }, // leads nowhere yet
        { archive, Made::hardLink, OwnFile::archive },
        { source, Made::link, OwnFile::archive },
        { source + QStringLiteral("-wal"), Made::link, OwnFile::archive },
        { settings, Made::link, OwnFile::settings },
        { settings, Made::hardLink, OwnFile::settings },
    };
    const auto make = [](const Case& c, const QString& dest) {
        return c.made == Made::link ? QFile::link(c.leadsTo, dest)
                                    : ::link(QFile::encodeName(c.leadsTo).constData(), QFile::encodeName(dest).constData()) == 0;
    };
    const QByteArray before[] = { contents(archive), contents(archive + QStringLiteral("-wal")), contents(settings),
        contents(source) };
    const auto unchanged = [&] {
        EXPECT_EQ(contents(archive), before[0]);
        EXPECT_EQ(contents(archive + QStringLiteral("-wal")), before[1]);
        EXPECT_EQ(contents(settings), before[2]);
        EXPECT_EQ(contents(source), before[3]);
        EXPECT_FALSE(QFileInfo::exists(archive + QStringLiteral("-journal")));
        EXPECT_EQ(everything(dir.filePath(QStringLiteral("source"))), QStringList { QStringLiteral("copied.db") });
    };

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leadsTo.toStdString() + (c.made == Made::link ? " (link)" : " (hard link)"));
        // Made between opening and the commit.
        const QString raced = dir.filePath(QStringLiteral("raced-%1.csv").arg(++n));
        PrivateFile file(raced);
        file.setSourceDatabase(source);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.append("the export"));
        ASSERT_TRUE(make(c, raced));
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.refusal(), c.refusal);
        EXPECT_FALSE(file.errorString().isEmpty());
        unchanged();

        // There before it is opened: nothing is made at all.
        const QString there = dir.filePath(QStringLiteral("there-%1.csv").arg(n));
        ASSERT_TRUE(make(c, there));
        PrivateFile early(there);
        early.setSourceDatabase(source);
        EXPECT_FALSE(early.open());
        EXPECT_EQ(early.refusal(), c.refusal);
        EXPECT_TRUE(early.temporaryPath().isEmpty());
        EXPECT_FALSE(early.commit());
        unchanged();
    }
    // The names raced and refused still lead where they were made to; nothing else is left.
    EXPECT_EQ(everything(dir.path()).size(), 1 + 2 * n);

    // The settings file's own writer is the one that may write there.
    EXPECT_TRUE(PrivateFile::write(settings, "{}", nullptr, PrivateFile::Name::settingsThroughLinks));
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
