// An export never lands on the archive: not on its file, its -wal, -shm or -journal, under any
// name that leads there. Nothing is written, and the user is told why.

#include "ExportTestUtil.h"

#include "export/ExportFormat.h"
#include "export/ExportManager.h"
#include "export/ExportPrivacy.h"
#include "platform/L10n.h"
#include "platform/Paths.h"
#include "store/CofraStore.h"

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
