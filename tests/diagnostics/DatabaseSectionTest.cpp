// The database section: statistics, integrity check, backup, the clipboard report and the
// exported report, driven through its buttons with scripted save panels.

#include "DiagnosticsFixture.h"

#include "diagnostics/DatabaseSectionView.h"
#include "diagnostics/DBStatCell.h"
#include "diagnostics/DiagActionButton.h"
#include "diagnostics/DiagnosticsReport.h"
#include "export/ExportOptionsSheet.h"
#include "platform/BackgroundPool.h"
#include "platform/Clock.h"
#include "platform/L10n.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "support/fakes/FakeSavePanel.h"
#include "ui/PlainButton.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QSemaphore>
#include <memory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace bc;
using namespace bctest;
using Action = DatabaseSectionView::Action;

namespace {

// Returns the permission bits (masked with 07777) of `path`, or -1 when `stat` fails; the tests
// expect 0600 for written files.
int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Keeps every thread of a pool busy for one scope, so that work started meanwhile waits for its
// end.
class PoolHold {
public:
    // Starts one blocking task per pool thread and returns only once all have started, so any work
    // queued later waits in the pool.
    explicit PoolHold(QThreadPool& pool) : m_threads(pool.maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i)
            pool.start([gates = m_gates] {
                gates->started.release();
                gates->release.acquire();
            });
        m_gates->started.acquire(m_threads);
    }
    // Releases every blocked task; queued work then runs on the freed threads.
    ~PoolHold() { m_gates->release.release(m_threads); }
    PoolHold(const PoolHold&) = delete;
    PoolHold& operator=(const PoolHold&) = delete;

private:
    struct Gates {
        QSemaphore started;
        QSemaphore release;
    };
    const int m_threads;
    // Shared with the waiting threads, which may wake after the scope ended.
    std::shared_ptr<Gates> m_gates = std::make_shared<Gates>();
};

// Installs a scripted save panel and a US English locale for number and date formats. Written
// files go into a temporary folder. Each test drives one `DatabaseSectionView` over the shared
// stores.
class DatabaseSectionTest : public testing::Test {
protected:
    FakeSavePanel* panel = nullptr;
    std::unique_ptr<DatabaseSectionView> section;
    QTemporaryDir out;

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        auto fake = std::make_unique<FakeSavePanel>();
        // A raw pointer is kept to script answers and read requests after ownership passes to the
        // shared slot.
        panel = fake.get();
        SavePanel::setShared(std::move(fake));
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        // Waits for any background job of a still-open section, so it cannot log into the next
        // test.
        if (section)
            waitIdle();
    }

    DiagnosticsStore& diag() { return DiagnosticsStore::shared(); }
    CofraStore& archive() { return CofraStore::shared(); }

    DatabaseSectionView& show(CofraStore* store = nullptr)
    {
        // The section holds on to the store passed in, so that store must outlive it.
        section = std::make_unique<DatabaseSectionView>(diag(), store ? *store : archive());
        section->resize(760, 200);
        section->show();
        // Processes pending events so that work started when the section is shown, such as loading
        // statistics, begins.
        QCoreApplication::processEvents();
        return *section;
    }

    bool waitIdle()
    {
        // Idle means none of the four background jobs is running; polling gives up after 20
        // seconds.
        return waitUntil([&] {
            return !section->isCheckingIntegrity() && !section->isCreatingBackup() && !section->isCopyingReport()
                && !section->isExportingReport();
        }, 20000);
    }

    void press(Action a) { click(section->button(a)); }

    // Rows spread over three apps (i % 3), one minute apart from 08:00 on 2025-03-01, with
    // `noteId` 1000 + i. When `pinnedEvery` is set, rows whose `dbId` is a multiple of it are
    // pinned. Six consecutive ids always hold three even ones.
    void addRows(int n, int pinnedEvery = 0)
    {
        for (int i = 0; i < n; ++i) {
            CapturedNotification row;
            row.appBundleId = QStringLiteral("com.example.app%1").arg(i % 3);
            row.appName = QStringLiteral("App %1").arg(i % 3);
            row.title = QStringLiteral("Title %1").arg(i);
            row.body = "Body";
            row.noteId = 1000 + i;
            row.timestamp = QDateTime(QDate(2025, 3, 1), QTime(8, 0)).addSecs(i * 60);
            // An `ASSERT` in a void helper only leaves the helper; the calling test carries on.
            ASSERT_TRUE(archive().insertSystem(row));
        }
        if (pinnedEvery)
            for (const auto& row : archive().fetch(n))
                if (row.dbId % pinnedEvery == 0)
                    archive().togglePin(row.dbId);
    }

    QStringList values() const
    {
        QStringList out;
        for (DBStatCell* c : section->statCells())
            out << c->value();
        return out;
    }
};

} // namespace

TEST_F(DatabaseSectionTest, StatisticsAppearWhenTheSectionShowsAndOnRefresh)
{
    // Dates are formatted in UTC, so rows stored at 08:00 on March 1 show as "Mar 1, 2025".
    ScopedTimeZone zone("UTC");
    DatabaseSectionView& s = show();
    ASSERT_EQ(s.statCells().size(), 6);
    QStringList labels;
    for (DBStatCell* c : s.statCells())
        labels << c->label();
    EXPECT_EQ(labels, (QStringList { "Records", "Size", "Pinned", "Apps", "First", "Last" }));
    // An empty archive: the size of its file with its write-ahead log, and no dates.
    ASSERT_TRUE(waitUntil([&] { return diag().cofraStats().fileSizeBytes > 0; }));
    const qint64 size = QFileInfo(archive().dbPath()).size() + QFileInfo(archive().dbPath() + "-wal").size();
    // The em dash stands in for the first and last dates of an empty archive.
    EXPECT_EQ(values(), (QStringList { "0", CofraStats::formatSize(size), "0", "0", "\u2014", "\u2014" }));

    addRows(6, 2);
    click(s.refreshButton());
    ASSERT_TRUE(waitUntil([&] { return diag().cofraStats().totalCount == 6; }));
    EXPECT_EQ(values()[0], "6");
    EXPECT_EQ(values()[2], "3");
    // Three apps, because bundle ids repeat with i % 3.
    EXPECT_EQ(values()[3], "3");
    EXPECT_TRUE(values()[4].startsWith("Mar 1, 2025")) << values()[4].toStdString();

    // Counts follow the locale's grouping.
    CofraStats big;
    big.totalCount = 12345;
    big.pinnedCount = 12345;
    // Statistics set directly on the store update the cells without a refresh.
    diag().setCofraStats(big);
    EXPECT_EQ(values()[0], "12,345");
    EXPECT_EQ(values()[2], "12,345");
}

TEST_F(DatabaseSectionTest, IntegrityCheckRunsOnceAtATimeAndLogsItsOutcome)
{
    DatabaseSectionView& s = show();
    diag().setEntries({});
    press(Action::verifyIntegrity);
    EXPECT_TRUE(s.isCheckingIntegrity());
    EXPECT_TRUE(s.button(Action::verifyIntegrity)->isLoading());
    // This call comes while the first check is running; the single log line below proves it
    // started nothing.
    s.verifyIntegrity(); // a second press while it runs does nothing
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(messages(diag()), QStringList { "Database integrity check passed" });
    EXPECT_EQ(diag().entries().first().level, Level::success);
    EXPECT_EQ(diag().entries().first().category, Category::cofra);
    EXPECT_TRUE(s.button(Action::verifyIntegrity)->isEnabled());

    // An archive that cannot be read reports the statement's failure.
    UserDefaults defaults(out.path() + "/defaults.json");
    // A folder at the database path cannot be opened as an archive, so the integrity statement
    // fails to prepare.
    QDir().mkpath(out.path() + "/a-folder.db");
    CofraStore unopened(out.path() + "/a-folder.db", defaults, Clock::system());
    ASSERT_FALSE(unopened.isOpen());
    // The first section is destroyed before a second one is shown over a different store.
    section.reset();
    DatabaseSectionView& other = show(&unopened);
    other.verifyIntegrity();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(messages(diag()).first(), "Database integrity check failed: Failed to prepare integrity_check");
    EXPECT_EQ(diag().entries().first().level, Level::warning);
    // The section refers to `unopened`, which is a local. It must go before `unopened` leaves
    // scope and before `TearDown` would wait on it.
    section.reset();
}

TEST_F(DatabaseSectionTest, BackupIsACompletePrivateCopyAndLogsWhereItWent)
{
    ScopedTimeZone zone("UTC");
    addRows(25);
    DatabaseSectionView& s = show();
    ASSERT_TRUE(waitUntil([&] { return diag().cofraStats().totalCount == 25; }));
    diag().setEntries({});

    // Cancelled: no line, the button is usable again.
    press(Action::createBackup);
    // With no answer scripted, the panel returns nothing: the backup is cancelled before any work
    // starts.
    EXPECT_FALSE(s.isCreatingBackup());
    EXPECT_TRUE(diag().entries().isEmpty());
    ASSERT_EQ(panel->requests.size(), 1);
    EXPECT_EQ(panel->requests[0].title, "Back Up Database");
    EXPECT_EQ(panel->requests[0].acceptLabel, "Back Up");
    EXPECT_TRUE(panel->requests[0].nameFilters.isEmpty());
    EXPECT_TRUE(panel->requests[0].proposedName.startsWith("Brindlecast_backup_"));
    EXPECT_TRUE(panel->requests[0].proposedName.endsWith(".db"));
    // The proposed name is the date and the hours and minutes: 2025-03-07 09:15 gives
    // "..._2025-03-07_0915.db".
    EXPECT_EQ(DatabaseSectionView::defaultBackupFileName(QDateTime(QDate(2025, 3, 7), QTime(9, 15), Qt::UTC)),
        "Brindlecast_backup_2025-03-07_0915.db");

    // Over an existing file, which it replaces.
    const QString dest = out.path() + "/backup.db";
    // A file already at the destination shows that the backup replaces it, as the single file
    // listed below confirms.
    QFile old(dest);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    panel->answers = { dest };
    QSignalSpy refreshed(&diag(), &DiagnosticsStore::cofraStatsChanged);
    press(Action::createBackup);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(messages(diag()).first(), "Database backed up to " + dest);
    // A successful backup refreshes the statistics.
    EXPECT_TRUE(waitUntil([&] { return refreshed.size() == 1; }));
    EXPECT_EQ(diag().entries().first().level, Level::success);
    EXPECT_EQ(modeOf(dest), 0600);
    sqlite3* db = nullptr;
    // The copy is opened read-only with SQLite itself, to show it is a complete database holding
    // all 25 rows.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dest).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM notifications", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 25);
    sqlite3_finalize(st);
    sqlite3_close(db);
    // Only the backup remains; no temporary file is left beside it.
    QStringList left = QDir(out.path()).entryList(QDir::Files);
    EXPECT_EQ(left, QStringList { "backup.db" });

    // The live archive is refused; the statistics stay as they were.
    diag().setCofraStats(CofraStats {});
    panel->answers = { archive().dbPath() };
    press(Action::createBackup);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(messages(diag()).first().startsWith("Database backup failed: ")) << messages(diag()).first().toStdString();
    EXPECT_EQ(diag().entries().first().level, Level::warning);
    EXPECT_EQ(archive().count(), 25);
    // A condition that never holds is used as a plain 100 ms wait.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(diag().cofraStats().totalCount, 0);
}

TEST_F(DatabaseSectionTest, CopyReportPutsThePlainReportOnTheClipboard)
{
    DatabaseSectionView& s = show();
    diag().log("Captured [Mail] Secret body", Level::success, Category::usernoted);
    press(Action::copyReport);
    ASSERT_TRUE(waitIdle());
    const QString text = QApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith("=== Brindlecast Diagnostics Report ===\nGenerated: "));
    EXPECT_TRUE(text.endsWith("\n\n=== End of Report ==="));
    // The clipboard report keeps notification content unmasked, unlike the exported report in safe
    // mode.
    EXPECT_TRUE(text.contains("Captured [Mail] Secret body")); // never masked
    EXPECT_TRUE(text.contains("Path:     " + QFileInfo(archive().dbPath()).absoluteFilePath()));
    EXPECT_EQ(messages(diag()).first(), "Diagnostics report copied to the clipboard");
    // Copying the report is logged under the system category, while integrity and backup lines use
    // the archive category.
    EXPECT_EQ(diag().entries().first().category, Category::system);
    EXPECT_FALSE(s.isCopyingReport());
}

TEST_F(DatabaseSectionTest, ExportedReportIsPrivateMaskedInSafeModeAndLogged)
{
    DatabaseSectionView& s = show();
    EXPECT_FALSE(s.includeNotifContent());
    EXPECT_FALSE(s.includeContentBox()->isChecked());
    for (int i = 0; i < 120; ++i)
        diag().log(QStringLiteral("Line %1").arg(i), Level::info, Category::ax);
    // This newest entry is the one safe mode must mask in the exported file.
    diag().log("Captured [Mail] Secret body", Level::success, Category::usernoted);

    // Cancelled: nothing happens.
    press(Action::exportReport);
    EXPECT_FALSE(s.isExportingReport());
    EXPECT_EQ(messages(diag()).first(), "Captured [Mail] Secret body");
    ASSERT_EQ(panel->requests.size(), 1);
    EXPECT_EQ(panel->requests[0].title, "Export Diagnostics Report");
    EXPECT_EQ(panel->requests[0].acceptLabel, "Export");
    EXPECT_TRUE(panel->requests[0].proposedName.startsWith("Brindlecast_Diagnostics_"));

    const QString dest = out.path() + "/report.txt";
    panel->answers = { dest };
    press(Action::exportReport);
    ASSERT_TRUE(waitIdle());
    // The log names only the file, whereas the backup line carries the full path.
    EXPECT_EQ(messages(diag()).first(), "Diagnostics report saved as report.txt");
    EXPECT_EQ(modeOf(dest), 0600);
    QFile f(dest);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    EXPECT_TRUE(text.contains("Mode:       safe (notification content masked)"));
    EXPECT_FALSE(text.contains("Secret body"));
    EXPECT_TRUE(text.contains("] [DB      ] Captured notification from [Mail]"));
    // Only the newest of the 120 AX lines reach the file: 49 of them, next to the newer capture
    // line.
    EXPECT_EQ(text.count("] [AX      ] Line "), 49);

    // Full mode through the checkbox, saved over the same file.
    click(s.includeContentBox());
    EXPECT_TRUE(s.includeNotifContent());
    panel->answers = { dest };
    press(Action::exportReport);
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains("Captured [Mail] Secret body"));
    f.close();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList { "report.txt" });
}

// Neither the report nor the backup ever takes the place of the archive, a file SQLite keeps
// beside it, or the settings file, under any name that leads there: the log says why, and every
// one of those files stays as it was.
TEST_F(DatabaseSectionTest, ReportAndBackupNeverReplaceTheArchiveOrTheSettings)
{
    addRows(5);
    // Writing a setting makes sure the settings file exists on disk.
    UserDefaults::standard().setBool(QStringLiteral("hasAcceptedEULA"), true);
    const QString db = archive().dbPath();
    const QString settings = UserDefaults::standardPath();
    ASSERT_EQ(db, paths::archiveDatabase());
    ASSERT_TRUE(QFileInfo::exists(db + "-wal"));
    ASSERT_TRUE(QFileInfo::exists(db + "-shm"));
    ASSERT_TRUE(QFileInfo::exists(settings));
    const QString dataFolder = QFileInfo(db).absolutePath();
    const QString configFolder = QFileInfo(settings).absolutePath();
    // Links in the user's folder lead to the archive, its log, the settings and the settings
    // folder, so refusal must see through names.
    ASSERT_TRUE(QFile::link(db, out.path() + "/report-link.txt"));
    ASSERT_TRUE(QFile::link(db + "-wal", out.path() + "/wal-link.txt"));
    ASSERT_TRUE(QFile::link(settings, out.path() + "/settings-link.txt"));
    ASSERT_TRUE(QFile::link(configFolder, out.path() + "/config"));

    // The log line is the action's failure prefix followed by one of these localized reasons.
    const QString archiveReason = L10n::text("diag.refused.liveArchive");
    const QString settingsReason = L10n::text("diag.refused.settingsFile");
    struct Case {
        QString destination;
        QString reason;
    };
    const Case cases[] = {
        { db, archiveReason },
        { db + "-wal", archiveReason },
        { db + "-shm", archiveReason },
        { out.path() + "/report-link.txt", archiveReason },
        { out.path() + "/wal-link.txt", archiveReason },
        { settings, settingsReason },
        { out.path() + "/settings-link.txt", settingsReason },
        { out.path() + "/config/defaults.json", settingsReason },
    };
    // An inode of 0 means `stat` failed. A changed inode shows the file was replaced, even if its
    // bytes match.
    const auto inode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const auto listing = [](const QString& folder) {
        // Hidden and system entries are listed so that a temporary file left behind would show up.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    };
    const QByteArray settingsBytes = fileBytes(settings);
    const QByteArray walBytes = fileBytes(db + "-wal");
    const ino_t inodes[] = { inode(db), inode(db + "-wal"), inode(db + "-shm"), inode(settings) };
    const QStringList folders[] = { listing(dataFolder), listing(configFolder), listing(out.path()) };

    DatabaseSectionView& s = show();
    struct Run {
        Action action;
        const char* failure;
        Category category;
    };
    // Both actions go through every case; each has its own failure prefix and log category.
    for (const Run run : { Run { Action::exportReport, "Could not save the diagnostics report: ", Category::system },
             Run { Action::createBackup, "Database backup failed: ", Category::cofra } }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.destination.toStdString());
            diag().setEntries({});
            panel->answers = { c.destination };
            press(run.action);
            ASSERT_TRUE(waitIdle());
            waitUntil([] { return false; }, 50); // anything handed off has had its chance
            // Exactly one entry: the refusal alone, with no success line or refresh logged beside
            // it.
            ASSERT_EQ(diag().entries().size(), 1) << messages(diag()).join('\n').toStdString();
            EXPECT_EQ(messages(diag()).first(), QString::fromLatin1(run.failure) + c.reason);
            EXPECT_EQ(diag().entries().first().level, Level::warning);
            EXPECT_EQ(diag().entries().first().category, run.category);
            EXPECT_TRUE(s.button(run.action)->isEnabled());

            // Contents, inodes and folder listings must all match the snapshots taken before the
            // section was shown.
            EXPECT_EQ(fileBytes(settings), settingsBytes);
            EXPECT_EQ(fileBytes(db + "-wal"), walBytes);
            EXPECT_EQ(inode(db), inodes[0]);
            EXPECT_EQ(inode(db + "-wal"), inodes[1]);
            EXPECT_EQ(inode(db + "-shm"), inodes[2]);
            EXPECT_EQ(inode(settings), inodes[3]);
            EXPECT_EQ(listing(dataFolder), folders[0]);
            EXPECT_EQ(listing(configFolder), folders[1]);
            EXPECT_EQ(listing(out.path()), folders[2]);
        }
    }
    EXPECT_EQ(archive().count(), 5);
    EXPECT_TRUE(UserDefaults(settings).boolean(QStringLiteral("hasAcceptedEULA")));
}

// A name the save panel let through may lead to the archive or the settings by the time the report
// or the backup is written: another process put a link there in between. The write is refused as
// the panel refuses, with the same line in the log, and only the link is there; a link to a file
// of the user's is replaced by the report or the backup, and the file it led to stays.
TEST_F(DatabaseSectionTest, ANameThatBecomesALinkAfterThePanelLookedIsNeverFollowed)
{
    addRows(5);
    UserDefaults::standard().setBool(QStringLiteral("hasAcceptedEULA"), true);
    const QString db = archive().dbPath();
    const QString settings = UserDefaults::standardPath();
    ASSERT_TRUE(QFileInfo::exists(db + "-wal"));
    // A file of the user's outside the settings and data folders; a link to it must be replaced,
    // not written through.
    const QString usersFile = out.path() + "/elsewhere/kept.txt";
    ASSERT_TRUE(writeFile(usersFile, "the user's own file"));

    struct Case {
        QString linkTo;
        QString reason; // empty: the link is replaced
    };
    const Case cases[] = {
        { db, L10n::text("diag.refused.liveArchive") },
        { db + "-wal", L10n::text("diag.refused.liveArchive") },
        { settings, L10n::text("diag.refused.settingsFile") },
        { usersFile, {} },
    };
    const auto inode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const QByteArray settingsBytes = fileBytes(settings);
    const QByteArray walBytes = fileBytes(db + "-wal");
    const ino_t inodes[] = { inode(db), inode(db + "-wal"), inode(settings) };

    DatabaseSectionView& s = show();
    ASSERT_TRUE(waitUntil([&] { return diag().cofraStats().totalCount == 5; }));
    struct Run {
        Action action;
        const char* failure;
        const char* success;
    };
    // Numbers each destination so that no case finds a file left by an earlier one.
    int n = 0;
    for (const Run run : { Run { Action::exportReport, "Could not save the diagnostics report: ", "Diagnostics report saved as " },
             Run { Action::createBackup, "Database backup failed: ", "Database backed up to " } }) {
        for (const Case& c : cases) {
            const QString dest = out.path() + QStringLiteral("/chosen-%1").arg(++n);
            SCOPED_TRACE(dest.toStdString() + " -> " + c.linkTo.toStdString());
            diag().setEntries({});
            panel->answers = { dest };
            {
                // The section's work off the main thread waits until the link is in place.
                PoolHold hold(BackgroundPool::pool());
                press(run.action);
                // The panel returned a name with nothing there. The link appears only now, before
                // the held pool lets the write run.
                ASSERT_TRUE(QFile::link(c.linkTo, dest));
            }
            ASSERT_TRUE(waitIdle());
            waitUntil([] { return false; }, 50); // anything handed off has had its chance
            ASSERT_FALSE(diag().entries().isEmpty());
            const QString line = diag().entries().first().message; // the newest
            // For a link to the user's file, the link itself is replaced by a private regular
            // file.
            if (c.reason.isEmpty()) {
                EXPECT_TRUE(line.startsWith(QString::fromLatin1(run.success))) << line.toStdString();
                EXPECT_FALSE(QFileInfo(dest).isSymLink());
                EXPECT_EQ(modeOf(dest), 0600);
            } else {
                EXPECT_EQ(line, QString::fromLatin1(run.failure) + c.reason);
                EXPECT_EQ(diag().entries().first().level, Level::warning);
                // For a refused target, the link stays exactly as it was placed.
                EXPECT_TRUE(QFileInfo(dest).isSymLink());
            }
            EXPECT_TRUE(s.button(run.action)->isEnabled());
            EXPECT_EQ(fileBytes(settings), settingsBytes);
            EXPECT_EQ(fileBytes(db + "-wal"), walBytes);
            EXPECT_EQ(inode(db), inodes[0]);
            EXPECT_EQ(inode(db + "-wal"), inodes[1]);
            EXPECT_EQ(inode(settings), inodes[2]);
            // In every case the file a link led to keeps its bytes.
            EXPECT_EQ(fileBytes(usersFile), QByteArray("the user's own file"));
        }
    }
    EXPECT_EQ(archive().count(), 5);
    EXPECT_TRUE(UserDefaults(settings).boolean(QStringLiteral("hasAcceptedEULA")));
}

TEST_F(DatabaseSectionTest, ReportThatCannotBeWrittenLogsTheFailureAndLeavesNothing)
{
    show();
    // A folder without write permission (where the rights of the test honour it), and a
    // "folder" that is a file, which fails for every user.
    const QString readonly = out.path() + "/readonly";
    QDir().mkpath(readonly);
    // Owner may read and enter the folder but not write to it.
    QFile::setPermissions(readonly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile notAFolder(out.path() + "/plain-file");
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    QStringList targets { notAFolder.fileName() + "/report.txt" };
    // When the process can still write there, as with root, the read-only case is left out.
    if (!QFileInfo(readonly).isWritable())
        targets << readonly + "/report.txt";
    for (const QString& target : targets) {
        panel->answers = { target };
        press(Action::exportReport);
        ASSERT_TRUE(waitIdle());
        const QString line = messages(diag()).first();
        EXPECT_TRUE(line.startsWith("Could not save the diagnostics report: ")) << line.toStdString();
        // A reason follows the prefix, so the line is longer than the prefix alone.
        EXPECT_GT(line.size(), QString("Could not save the diagnostics report: ").size());
        EXPECT_EQ(diag().entries().first().level, Level::warning);
        EXPECT_EQ(diag().entries().first().category, Category::system);
    }
    // A failed write leaves no partial or temporary file in either place.
    EXPECT_TRUE(QDir(readonly).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "plain-file" });
}

TEST_F(DatabaseSectionTest, ActionsDoNotWaitForEachOther)
{
    DatabaseSectionView& s = show();
    s.verifyIntegrity();
    s.copyReport();
    // Both jobs run at once; starting one does not wait for the other.
    EXPECT_TRUE(s.isCheckingIntegrity());
    EXPECT_TRUE(s.isCopyingReport());
    // Data export has no background job of its own, so its button shows no loading state.
    EXPECT_FALSE(s.button(Action::exportData)->isLoading());
    ASSERT_TRUE(waitIdle());
}

TEST_F(DatabaseSectionTest, ClosingTheWindowMidwayStillLogsTheOutcome)
{
    show().verifyIntegrity();
    // The section is destroyed right after the check starts; its outcome is still logged.
    section.reset();
    ASSERT_TRUE(waitUntil([&] { return messages(diag()).contains("Database integrity check passed"); }));
}

// The save panel is modal, but the window can still go while it is open: the choice then
// comes back to nothing, and nothing is written or logged.
TEST_F(DatabaseSectionTest, AWindowClosedWhileTheSavePanelIsOpenDoesNothing)
{
    // A panel that closes the window from inside the chooser and then returns a destination, as if
    // the user had picked one.
    class ClosingPanel final : public SavePanel {
    public:
        explicit ClosingPanel(std::function<void()> close, QString answer)
            : m_close(std::move(close)), m_answer(std::move(answer))
        {
        }
        QString chooseSaveLocation(QWidget*, const SaveRequest&) override
        {
            m_close();
            return m_answer;
        }

    private:
        std::function<void()> m_close;
        QString m_answer;
    };
    addRows(3);
    using Run = void (DatabaseSectionView::*)();
    for (const Run run : { &DatabaseSectionView::createBackup, &DatabaseSectionView::exportReport }) {
        DatabaseSectionView& s = show();
        diag().setEntries({});
        const QString dest = out.path() + "/late.out";
        // This replaces the fixture's scripted panel for the rest of the test. The lambda destroys
        // the section during the call below.
        SavePanel::setShared(std::make_unique<ClosingPanel>([this] { section.reset(); }, dest));
        (s.*run)();
        // The section is already gone when the call returns.
        EXPECT_FALSE(section);
        // Waits 200 ms so that any work the call might have started has had time to write or log.
        waitUntil([] { return false; }, 200);
        EXPECT_FALSE(QFileInfo::exists(dest));
        EXPECT_TRUE(diag().entries().isEmpty()) << messages(diag()).join('\n').toStdString();
    }
}

TEST_F(DatabaseSectionTest, ExportDataOpensTheExportSheetWithTheFirst500)
{
    // 520 rows with every hundredth id pinned, so only a few pinned rows sit ahead of 500 unpinned
    // ones.
    addRows(520, 100);
    DatabaseSectionView& s = show();
    press(Action::exportData);
    EXPECT_TRUE(s.showDataExportSheet());
    EXPECT_FALSE(s.button(Action::exportData)->isLoading());
    ExportOptionsSheet* sheet = s.dataExportSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    const QList<CapturedNotification>& rows = sheet->notifications();
    ASSERT_EQ(rows.size(), 500);
    // Pinned first, then newest first.
    const QList<CapturedNotification> expected = archive().fetch(500);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(rows[i].dbId, expected[i].dbId) << i;
    EXPECT_TRUE(rows.first().pinned);
    EXPECT_FALSE(rows.last().pinned);
    // While the sheet is open, another call returns the same sheet.
    s.showDataExport(); // a second press while it is open opens no second sheet
    EXPECT_EQ(s.dataExportSheet(), sheet);

    QPointer<ExportOptionsSheet> first(sheet);
    click(sheet->cancelButton());
    EXPECT_FALSE(s.showDataExportSheet());
    EXPECT_EQ(s.dataExportSheet(), nullptr);
    // The closed sheet is only scheduled for deletion; processing deferred deletes clears the
    // `QPointer`.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(first, nullptr);

    // Closed with Escape, through the same way.
    press(Action::exportData);
    ASSERT_NE(s.dataExportSheet(), nullptr);
    // `reject` is the path Escape takes, and it must clear the sheet the same way Cancel does.
    s.dataExportSheet()->reject();
    EXPECT_FALSE(s.showDataExportSheet());
    EXPECT_EQ(s.dataExportSheet(), nullptr);
}

TEST_F(DatabaseSectionTest, SizeIsTheArchiveWithItsWriteAheadLog)
{
    // Rows enough to put well over 100 kB in the log, and few enough that no commit starts a
    // background checkpoint: nothing moves pages into the archive file while the section and
    // this test read the two sizes.
    addRows(60);
    const QString path = archive().dbPath();
    // A checkpoint during the test would move log pages into the main file and break the size sum
    // below.
    ASSERT_LT(walFrames(path), CofraStore::kCheckpointPages) << "a checkpoint could run while the sizes are read";
    const qint64 wal = QFileInfo(path + "-wal").size();
    ASSERT_GT(wal, 100 * 1024) << "the rows are expected in the log";
    DatabaseSectionView& s = show();
    ASSERT_TRUE(waitUntil([&] { return diag().cofraStats().totalCount == 60; }));
    const qint64 main = QFileInfo(path).size();
    // The log has not changed since it was measured, so `main + wal` is the size the section saw.
    ASSERT_EQ(QFileInfo(path + "-wal").size(), wal);
    EXPECT_EQ(s.statCells()[1]->value(), CofraStats::formatSize(main + wal));
    // The shown size must differ from the main file alone, proving the log was counted.
    EXPECT_NE(s.statCells()[1]->value(), CofraStats::formatSize(main));
    const QString report
        = DiagnosticsReport::buildCopyReport(DiagnosticsReport::probe(), diag().cofraStats(), {}, path);
    EXPECT_TRUE(report.contains("Size:     " + CofraStats::formatSize(main + wal))) << report.toStdString();
}
