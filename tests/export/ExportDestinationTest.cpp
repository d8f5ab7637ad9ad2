// An export never lands on the archive (its file, its -wal, -shm or -journal) or the settings,
// under any name that leads there, also one that comes to lead there after the save panel
// looked: nothing is written there, and the user is told why. A link of the user's at the chosen
// name is replaced, never followed.

#include "ExportTestUtil.h"

#include "export/ExportFormat.h"
#include "export/ExportManager.h"
#include "export/ExportPrivacy.h"
#include "platform/L10n.h"
#include "platform/Paths.h"
#include "platform/SavePanel.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "support/fakes/FakeSavePanel.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace bc;
using bcexport::notification;

namespace {

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

ino_t inode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

TEST(ExportDestination, TheArchiveAndItsCompanionsAreRefusedUnderAnyName)
{
    CofraStore& store = CofraStore::shared();
    ASSERT_TRUE(store.isWritable());
    CapturedNotification n = notification().app("App", "com.example.app").title("Title").body("Body").at(bcexport::at(2026, 3, 5, 10, 0, 0));
    ASSERT_TRUE(store.insert(n));
    const QString archive = paths::archiveDatabase();
    ASSERT_EQ(store.dbPath(), archive);
    const QString folder = QFileInfo(archive).absolutePath();
    ASSERT_TRUE(QFileInfo::exists(archive + "-wal"));

    QTemporaryDir outDir;
    const QString out = outDir.path();
    ASSERT_TRUE(QFile::link(folder, out + "/linked-folder"));
    ASSERT_TRUE(QFile::link(archive, out + "/link-to-archive.csv"));
    ASSERT_TRUE(QFile::link(out + "/link-to-archive.csv", out + "/link-to-link.txt"));
    ASSERT_TRUE(QFile::link(archive + "-journal", out + "/dangling-to-journal.pdf")); // no journal now
    ASSERT_TRUE(QFile::link(archive + "-wal", out + "/link-to-wal.csv"));
    ASSERT_EQ(::link(QFile::encodeName(archive).constData(), QFile::encodeName(out + "/hard-link.csv").constData()), 0);

    const QStringList refused = {
        archive,
        archive + "-wal",
        archive + "-shm",
        archive + "-journal",
        folder + "/../Brindlecast/./cofra.db",
        folder + "/../Brindlecast/cofra.db-journal",
        out + "/linked-folder/cofra.db",
        out + "/linked-folder/cofra.db-shm",
        out + "/linked-folder/cofra.db-journal",
        out + "/link-to-archive.csv",
        out + "/link-to-link.txt",
        out + "/dangling-to-journal.pdf",
        out + "/link-to-wal.csv",
        out + "/hard-link.csv",
    };
    const QList<CapturedNotification> list = bcexport::mixedNotifications();
    const ExportPrivacy privacy;
    const QString message = L10n::text(QStringLiteral("export.error.liveArchive"));
    ASSERT_FALSE(message.isEmpty());
    EXPECT_NE(message, QStringLiteral("export.error.liveArchive"));
    const QByteArray archiveBytes = bctest::fileBytes(archive);
    const QByteArray walBytes = bctest::fileBytes(archive + "-wal");
    const ino_t archiveInode = inode(archive);
    const QStringList folderBefore = filesIn(folder);
    const QStringList outBefore = filesIn(out);

    ExportManager& manager = ExportManager::shared();
    for (const QString& destination : refused) {
        for (ExportFormat format : ExportFormats::all()) {
            const std::string what = destination.toStdString() + " as " + ExportFormats::rawValue(format).toStdString();
            const ExportResult r = manager.exportAs(format, list, false, destination, privacy);
            EXPECT_FALSE(r.isSuccess()) << what;
            EXPECT_EQ(r.message(), message) << what;
            EXPECT_EQ(inode(archive), archiveInode) << what;
            EXPECT_TRUE(bctest::fileBytes(archive) == archiveBytes) << what;
            EXPECT_TRUE(bctest::fileBytes(archive + "-wal") == walBytes) << what;
            EXPECT_EQ(filesIn(folder), folderBefore) << what;
            EXPECT_EQ(filesIn(out), outBefore) << what;
        }
        // Each writer on its own refuses too.
        EXPECT_EQ(manager.exportText(list, false, destination, privacy).message(), message);
        EXPECT_EQ(manager.exportCSV(list, false, destination, privacy).message(), message);
        EXPECT_EQ(manager.exportPDF(list, false, destination, privacy).message(), message);
    }
    EXPECT_EQ(filesIn(folder), folderBefore);
    EXPECT_EQ(store.count(), 1);

    // Names beside the archive that are none of its files are fine.
    for (const QString& beside : { folder + "/cofra.db.csv", folder + "/cofra.db-backup.txt", out + "/cofra.db" }) {
        const ExportResult r = manager.exportAs(ExportFormat::csv, list, false, beside, privacy);
        EXPECT_TRUE(r.isSuccess()) << beside.toStdString() << ": " << r.message().toStdString();
    }
    EXPECT_TRUE(bctest::fileBytes(archive) == archiveBytes);
    EXPECT_EQ(store.count(), 1);
}

// The name the user chose is what an export replaces. A link that has the name by the time the
// export is written (put there by another process after the save panel looked) is replaced by
// the export when it leads to a file of the user's; when it leads to the archive, a file SQLite
// keeps beside it or the settings, the export is refused with the panel's message and every one
// of those files stays as it was.
TEST(ExportDestination, ALinkAtTheChosenNameIsReplacedNeverFollowed)
{
    CofraStore& store = CofraStore::shared();
    const CapturedNotification row = notification().app("App", "com.example.app").title("Title").body("Body").at(bcexport::at(2026, 3, 5, 10, 0, 0));
    ASSERT_TRUE(store.insert(row));
    UserDefaults::standard().setBool(QStringLiteral("hasAcceptedEULA"), true);
    const QString archive = paths::archiveDatabase();
    const QString settings = UserDefaults::standardPath();
    ASSERT_TRUE(QFileInfo::exists(archive + "-wal"));
    ASSERT_TRUE(QFileInfo::exists(settings));

    QTemporaryDir outDir;
    const QString out = outDir.path();
    const QString usersFile = out + "/elsewhere/kept.txt";
    ASSERT_TRUE(bctest::writeFile(usersFile, "the user's own file"));

    auto fake = std::make_unique<FakeSavePanel>();
    FakeSavePanel* panel = fake.get();
    SavePanel::setShared(std::move(fake));

    struct Case {
        QString linkTo;
        QString refusal; // the export's message; empty when the link is replaced
    };
    const Case cases[] = {
        { archive, L10n::text(QStringLiteral("export.error.liveArchive")) },
        { archive + "-wal", L10n::text(QStringLiteral("export.error.liveArchive")) },
        { archive + "-journal", L10n::text(QStringLiteral("export.error.liveArchive")) }, // none exists now
        { settings, L10n::text(QStringLiteral("export.error.settingsFile")) },
        { usersFile, {} },
        { out + "/elsewhere/not-yet.txt", {} },
    };
    const QList<CapturedNotification> list = bcexport::mixedNotifications();
    const ExportPrivacy privacy;
    const QByteArray archiveBytes = bctest::fileBytes(archive);
    const QByteArray walBytes = bctest::fileBytes(archive + "-wal");
    const QByteArray settingsBytes = bctest::fileBytes(settings);
    const ino_t inodes[] = { inode(archive), inode(archive + "-wal"), inode(settings) };
    const QStringList dataFolder = filesIn(QFileInfo(archive).absolutePath());
    const QStringList configFolder = filesIn(QFileInfo(settings).absolutePath());

    int made = 0;
    for (const Case& c : cases) {
        for (ExportFormat format : ExportFormats::all()) {
            const QString destination = out + QStringLiteral("/export-%1.%2").arg(++made).arg(ExportFormats::fileExtension(format));
            SCOPED_TRACE(destination.toStdString() + " -> " + c.linkTo.toStdString());
            panel->answers = { destination };
            const SaveChoice choice = SavePanel::shared().choose(nullptr, SaveRequest {});
            ASSERT_EQ(choice.path, destination);
            ASSERT_TRUE(QFile::link(c.linkTo, destination));

            const ExportResult r = ExportManager::shared().exportAs(format, list, false, choice.path, privacy);
            if (c.refusal.isEmpty()) {
                EXPECT_TRUE(r.isSuccess()) << r.message().toStdString();
                EXPECT_FALSE(QFileInfo(destination).isSymLink());
                EXPECT_GT(QFileInfo(destination).size(), 0);
                EXPECT_EQ(bctest::fileMode(destination), 0600u);
            } else {
                EXPECT_FALSE(r.isSuccess());
                EXPECT_EQ(r.message(), c.refusal);
                EXPECT_TRUE(QFileInfo(destination).isSymLink());
            }
            EXPECT_TRUE(bctest::fileBytes(archive) == archiveBytes);
            EXPECT_TRUE(bctest::fileBytes(archive + "-wal") == walBytes);
            EXPECT_EQ(bctest::fileBytes(settings), settingsBytes);
            EXPECT_EQ(inode(archive), inodes[0]);
            EXPECT_EQ(inode(archive + "-wal"), inodes[1]);
            EXPECT_EQ(inode(settings), inodes[2]);
            EXPECT_EQ(bctest::fileBytes(usersFile), QByteArray("the user's own file"));
            EXPECT_FALSE(QFileInfo::exists(out + "/elsewhere/not-yet.txt"));
            EXPECT_EQ(filesIn(QFileInfo(archive).absolutePath()), dataFolder);
            EXPECT_EQ(filesIn(QFileInfo(settings).absolutePath()), configFolder);
        }
    }
    // Only the exports and the links are left: no temporary file.
    EXPECT_EQ(filesIn(out).size(), 1 + made);
    EXPECT_EQ(store.count(), 1);
}
