// What can lie at the settings file's path besides a settings file. Only a regular file of a
// bounded size is ever read: a FIFO, a device, a folder or a huge file is kept aside as an
// unreadable one and the settings start empty, without waiting and without reading without end.
// A settings file that is a symbolic link (dotfile managers keep it so) stays a link: the file
// it leads to is read, and written.

#include "platform/UserDefaults.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using bc::UserDefaults;
using bctest::fileBytes;

namespace {

mode_t kindAt(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Loads the settings at `path` on a thread of its own and waits at most a few seconds. A load that
// hangs on a FIFO there (or where a link leads) is let go by opening it for writing, so that the
// test ends either way.
std::unique_ptr<UserDefaults> loadWithin(const QString& path)
{
    auto loading = std::async(std::launch::async, [path] { return std::make_unique<UserDefaults>(path); });
    if (loading.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        return loading.get();
    ADD_FAILURE() << "loading the settings did not return";
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // A read without end: nothing the test can stop from here.
        std::fprintf(stderr, "loading the settings never returned\n");
        std::_Exit(1);
    }
    return loading.get();
}

} // namespace

TEST(SettingsFileKinds, AnythingButABoundedRegularFileIsKeptAsideUnread)
{
    constexpr qint64 kBound = 8 * 1024 * 1024;
    struct Case {
        const char* what;
        // Puts the thing at `path`; `elsewhere` is a folder beside it for link targets.
        std::function<void(const QString& path, const QString& elsewhere)> make;
        mode_t keptKind; // what is kept aside: the thing itself, or the link that led to it
    };
    const auto makeFifo = [](const QString& path) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << std::strerror(errno);
    };
    // Valid settings, only too large: read, they would be taken.
    const auto bigSettings = [](qint64 size) {
        QByteArray text = R"({"hasAcceptedEULA": true, "padding": ")";
        text.append(QByteArray(size - text.size() - 2, 'x'));
        text.append("\"}");
        return text;
    };
    const Case cases[] = {
        { "a FIFO", [&](const QString& p, const QString&) { makeFifo(p); }, S_IFIFO },
        { "a link to a FIFO",
            [&](const QString& p, const QString& e) {
                makeFifo(e + "/fifo");
                ASSERT_TRUE(QFile::link(e + "/fifo", p));
            },
            S_IFLNK },
        { "a link to /dev/zero", [](const QString& p, const QString&) { ASSERT_TRUE(QFile::link("/dev/zero", p)); },
            S_IFLNK },
        { "a link to /dev/null", [](const QString& p, const QString&) { ASSERT_TRUE(QFile::link("/dev/null", p)); },
            S_IFLNK },
        { "a folder", [](const QString& p, const QString&) { ASSERT_TRUE(QDir().mkpath(p)); }, S_IFDIR },
        { "a file one byte over the bound",
            [&](const QString& p, const QString&) { ASSERT_TRUE(bctest::writeFile(p, bigSettings(kBound + 1))); },
            S_IFREG },
        { "a link to a file over the bound",
            [&](const QString& p, const QString& e) {
                ASSERT_TRUE(bctest::writeFile(e + "/big.json", bigSettings(kBound + 4096)));
                ASSERT_TRUE(QFile::link(e + "/big.json", p));
            },
            S_IFLNK },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = dir.filePath("Brindlecast");
        const QString elsewhere = dir.filePath("elsewhere");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        const QString path = folder + "/defaults.json";
        c.make(path, elsewhere);
        if (testing::Test::HasFatalFailure())
            return;
        const QStringList elsewhereBefore = entriesOf(elsewhere);

        const std::unique_ptr<UserDefaults> d = loadWithin(path);
        ASSERT_TRUE(d);
        ASSERT_TRUE(d->unreadableFile().has_value());
        EXPECT_FALSE(d->unreadableFile()->reason.isEmpty());
        const QString kept = d->unreadableFile()->keptAs;
        ASSERT_FALSE(kept.isEmpty()) << d->unreadableFile()->reason.toStdString();
        EXPECT_EQ(QFileInfo(kept).absolutePath(), folder);
        EXPECT_EQ(kindAt(kept), c.keptKind);
        EXPECT_EQ(kindAt(path), mode_t(0)) << "moved aside";
        EXPECT_FALSE(d->contains("hasAcceptedEULA"));
        // Where a link led stays as it was.
        EXPECT_EQ(entriesOf(elsewhere), elsewhereBefore);

        // The first write makes a settings file of its own, and the next run reads it.
        d->setInteger("retentionDays", 7);
        EXPECT_EQ(kindAt(path), mode_t(S_IFREG));
        EXPECT_EQ(kindAt(kept), c.keptKind);
        const std::unique_ptr<UserDefaults> next = loadWithin(path);
        ASSERT_TRUE(next);
        EXPECT_FALSE(next->unreadableFile().has_value());
        EXPECT_EQ(next->integer("retentionDays"), 7);
    }
}

// A settings file of exactly the bound is still read.
TEST(SettingsFileKinds, AFileOfTheBoundIsRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    QByteArray text = R"({"retentionDays": 3, "padding": ")";
    text.append(QByteArray(8 * 1024 * 1024 - text.size() - 2, 'x'));
    text.append("\"}");
    ASSERT_EQ(text.size(), 8 * 1024 * 1024);
    ASSERT_TRUE(bctest::writeFile(path, text));
    UserDefaults d(path);
    EXPECT_FALSE(d.unreadableFile().has_value());
    EXPECT_EQ(d.integer("retentionDays"), 3);
}

TEST(SettingsFileKinds, ASettingsFileThatIsALinkStaysALink)
{
    struct Case {
        const char* what;
        bool targetExists;
    };
    for (const Case c : { Case { "to a file", true }, Case { "to no file yet", false } }) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = dir.filePath("config/Brindlecast");
        const QString dotfiles = dir.filePath("dotfiles");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(dotfiles));
        const QString path = folder + "/defaults.json";
        const QString target = dotfiles + "/brindlecast.json";
        if (c.targetExists) {
            ASSERT_TRUE(bctest::writeFile(target, R"({"retentionDays": 30, "hasAcceptedEULA": true})"));
        }
        // A relative link, as dotfile managers make them.
        ASSERT_TRUE(QFile::link("../../dotfiles/brindlecast.json", path));

        UserDefaults d(path);
        EXPECT_FALSE(d.unreadableFile().has_value());
        EXPECT_EQ(d.integer("retentionDays"), c.targetExists ? 30 : 0);
        EXPECT_EQ(d.boolean("hasAcceptedEULA"), c.targetExists);

        d.setInteger("retentionDays", 7);
        EXPECT_EQ(kindAt(path), mode_t(S_IFLNK)) << "the link was replaced";
        EXPECT_EQ(QFileInfo(path).symLinkTarget(), target);
        EXPECT_EQ(kindAt(target), mode_t(S_IFREG));
        EXPECT_EQ(bctest::fileMode(target), mode_t(0600));
        EXPECT_TRUE(fileBytes(target).contains("\"retentionDays\": 7"));
        // No temporary file is left in either folder.
        EXPECT_EQ(entriesOf(folder), QStringList { "defaults.json" });
        EXPECT_EQ(entriesOf(dotfiles), QStringList { "brindlecast.json" });

        UserDefaults next(path);
        EXPECT_FALSE(next.unreadableFile().has_value());
        EXPECT_EQ(next.integer("retentionDays"), 7);
        EXPECT_EQ(next.boolean("hasAcceptedEULA"), c.targetExists);
    }
}

// A write killed half-way through a linked settings file left its temporary file beside the file
// the link leads to; the next start clears it there.
TEST(SettingsFileKinds, LeftoversBesideALinksTargetAreRemovedAtStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    const QString dotfiles = dir.filePath("dotfiles");
    ASSERT_TRUE(bctest::writeFile(dotfiles + "/brindlecast.json", R"({"retentionDays": 30})"));
    ASSERT_TRUE(bctest::writeFile(dotfiles + "/.brindlecast.json.Ab3xYz", R"({"retentionDa)"));
    ASSERT_TRUE(bctest::writeFile(dotfiles + "/notes.txt", "keep"));
    ASSERT_TRUE(QFile::link(dotfiles + "/brindlecast.json", path));
    UserDefaults d(path);
    EXPECT_EQ(d.integer("retentionDays"), 30);
    EXPECT_EQ(entriesOf(dotfiles), (QStringList { "brindlecast.json", "notes.txt" }));
}
