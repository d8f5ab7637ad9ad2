// The desktop save panel browsing the archive's folder while the archive is open. SQLite's locks
// are POSIX record locks, which belong to the process: if anything in the process opened the
// archive or a companion file and closed that descriptor, the locks would be gone, and the next
// program to close its own connection would believe it was the last one and delete the -wal
// under our feet. The panel must tell the files apart by their names only.

#include "platform/SavePanel.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "support/TestUtil.h"
#include "support/fakes/FakeClock.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace bc;

namespace {

// Whether another process can take a write lock on the whole of `path`: it cannot while we hold
// any lock on the file. Asked from a child, because a process never conflicts with its own locks.
bool anotherProcessCouldLockWholly(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            ::_exit(2);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0;
        probe.l_len = 0;
        const bool free = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type == F_UNLCK;
        ::_exit(free ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not open " << path.toStdString();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QFileDialog* openFileDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

TEST(DesktopSavePanel, BrowsingTheArchiveFolderKeepsTheArchiveLocksAndItsLog)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        GTEST_SKIP() << "the sqlite3 shell is not installed";

    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("cofra.db"));
    UserDefaults defaults;
    FakeClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 0), QTimeZone::utc()));
    CofraStore store(db, defaults, clock);
    ASSERT_TRUE(store.isWritable());
    for (int i = 0; i < 20; ++i) {
        CapturedNotification n;
        n.appBundleId = QStringLiteral("com.example.app");
        n.appName = QStringLiteral("App");
        n.title = QStringLiteral("Title %1").arg(i);
        n.body = QStringLiteral("Body");
        n.timestamp = clock.now().addSecs(-i * 600);
        ASSERT_TRUE(store.insert(n));
    }
    ASSERT_TRUE(QFileInfo::exists(db + QStringLiteral("-wal")));
    ASSERT_FALSE(anotherProcessCouldLockWholly(db)) << "the open archive holds no lock to begin with";

    // The panel lists the folder in its detail view (icons and types of every file), and is then
    // cancelled.
    bool listed = false;
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = openFileDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->setViewMode(QFileDialog::Detail);
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        listed = bctest::waitUntil([&] {
            for (const char* suffix : { "", "-wal", "-shm" }) {
                const QModelIndex index = model->index(db + QLatin1String(suffix));
                if (!index.isValid() || model->type(index).isEmpty()
                    || model->data(index, Qt::DecorationRole).isNull())
                    return false;
            }
            return true;
        });
        // What the view draws, once more on this thread.
        for (const char* suffix : { "", "-wal", "-shm" }) {
            const QModelIndex index = model->index(db + QLatin1String(suffix));
            for (int column = 0; column < model->columnCount(index.parent()); ++column) {
                model->data(index.siblingAtColumn(column), Qt::DisplayRole);
                model->data(index.siblingAtColumn(column), Qt::DecorationRole);
            }
        }
        QTest::qWait(300); // what the panel's own threads still do
        dialog->reject();
    });
    SaveRequest request;
    request.title = QStringLiteral("Back Up");
    request.proposedName = QStringLiteral("backup.db");
    request.directory = dir.path();
    request.nameFilters = { QStringLiteral("SQLite database (*.db)"), QStringLiteral("All files (*)") };
    EXPECT_TRUE(DesktopSavePanel().chooseSaveLocation(nullptr, request).isEmpty());
    ASSERT_TRUE(listed) << "the panel never listed the archive's files";

    EXPECT_FALSE(anotherProcessCouldLockWholly(db)) << "the archive's lock was dropped";
    EXPECT_FALSE(anotherProcessCouldLockWholly(db + QStringLiteral("-shm"))) << "the -shm lock was dropped";

    // An outside reader opens and closes the archive: it is not the last connection, so the log
    // stays where it is, with the rows that are only in it.
    QProcess reader;
    reader.start(shell, { db, QStringLiteral("SELECT count(*) FROM notifications;") });
    ASSERT_TRUE(reader.waitForFinished(10000));
    EXPECT_EQ(reader.readAllStandardOutput().trimmed(), QByteArray("20"));
    EXPECT_TRUE(QFileInfo::exists(db + QStringLiteral("-wal"))) << "the outside reader removed the live -wal";
    EXPECT_EQ(store.count(), 20);
}
