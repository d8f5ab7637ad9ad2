// A write of the settings that was killed half-way leaves its temporary file beside the settings
// file; the next start clears such files away and nothing else.

#include "platform/UserDefaults.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using bc::UserDefaults;

namespace {

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(SettingsLeftovers, TemporaryFilesOfAnInterruptedWriteAreRemovedAtStart)
{
    for (const bool settingsExist : { true, false }) {
        SCOPED_TRACE(settingsExist ? "beside the settings" : "without a settings file");
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        if (settingsExist) {
            ASSERT_TRUE(bctest::writeFile(path, R"({"retentionDays": 30})"));
        }
        // Left by writes that were killed (the writer's temporary names), each cut at another
        // point: empty, half written, complete but not yet renamed.
        const QStringList stale = { ".defaults.json.Ab3xYz", ".defaults.json.000000", ".defaults.json.zzZZ99" };
        ASSERT_TRUE(bctest::writeFile(dir.filePath(stale[0]), ""));
        ASSERT_TRUE(bctest::writeFile(dir.filePath(stale[1]), R"({"retentionDa)"));
        ASSERT_TRUE(bctest::writeFile(dir.filePath(stale[2]), R"({"retentionDays": 7})"));
        // Files that only look alike, and the user's own files: kept.
        const QStringList kept = {
            ".defaults.json.Ab3xY",      // one letter short
            ".defaults.json.Ab3xYz1",    // one too many
            ".defaults.json.Ab-xYz",     // not a letter or digit
            "defaults.json.Ab3xYz",      // not hidden
            ".other.json.Ab3xYz",        // another file's
            "defaults-unreadable-2026-01-01-000000.json",
            "notes.txt",
        };
        for (const QString& name : kept)
            ASSERT_TRUE(bctest::writeFile(dir.filePath(name), "keep"));
        // A folder of that shape is nothing a write leaves.
        ASSERT_TRUE(QDir().mkdir(dir.filePath(".defaults.json.Folder")));

        UserDefaults defaults(path);
        for (const QString& name : stale)
            EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
        for (const QString& name : kept)
            EXPECT_EQ(bctest::fileBytes(dir.filePath(name)), "keep") << name.toStdString();
        EXPECT_TRUE(QFileInfo(dir.filePath(".defaults.json.Folder")).isDir());
        EXPECT_EQ(defaults.integer("retentionDays"), settingsExist ? 30 : 0);
        EXPECT_EQ(QFileInfo::exists(path), settingsExist);

        // Writing goes on as before and leaves no temporary file.
        defaults.setInteger("retentionDays", 90);
        EXPECT_EQ(UserDefaults(path).integer("retentionDays"), 90);
        QStringList expected = kept;
        expected << "defaults.json" << ".defaults.json.Folder";
        expected.sort();
        QStringList now = filesIn(dir.path());
        now.sort();
        EXPECT_EQ(now.join(u' ').toStdString(), expected.join(u' ').toStdString());
    }
}

// Only regular files are what a write leaves; a link of that name is someone's, and stays.
TEST(SettingsLeftovers, ALinkOfThatNameAndItsTargetStay)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("precious");
    ASSERT_TRUE(bctest::writeFile(target, "precious"));
    const QString path = dir.filePath("defaults.json");
    ASSERT_TRUE(QFile::link(target, dir.filePath(".defaults.json.Lnk123")));
    UserDefaults defaults(path);
    EXPECT_TRUE(QFileInfo(dir.filePath(".defaults.json.Lnk123")).isSymLink());
    EXPECT_EQ(bctest::fileBytes(target), "precious");
}
