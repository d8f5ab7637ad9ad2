#pragma once
// A capture engine wired to its own archive, settings, diagnostics, clock and workspace in the
// test's temporary folders.

#include "capture/NotificationListener.h"
#include "capture/RecordKey.h"
#include "platform/Paths.h"
#include "platform/Time2001.h"
#include "support/TestUtil.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "store/DiagnosticsStore.h"
#include "store/PreferencesStore.h"
#include "store/SettingsKeys.h"
#include "support/NotificationDbBuilder.h"
#include "support/fakes/FakeAccessibility.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeFileWatcher.h"
#include "support/fakes/FakeWorkspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace bc {
// An id cursor as a failing test shows it.
inline void PrintTo(const IdCursor& cursor, std::ostream* os) { *os << "{ " << cursor.id << ", \"" << cursor.key.toStdString() << "\" }"; }
} // namespace bc

namespace bctest {

// Lengths of time in seconds, as the databases count them.
inline constexpr double kMinute = 60.0;
inline constexpr double kHour = 3600.0;
inline constexpr double kDay = 86400.0;

inline bc::RunningApp runningApp(const QString& bundleId, const QString& name, qint64 pid)
{
    bc::RunningApp app;
    app.bundleId = bundleId;
    app.localizedName = name;
    app.pid = pid;
    return app;
}

// Makes the archive refuse inserts of one note id, as a full disk or a damaged page would, until
// it is cleared or goes out of scope.
class ArchiveFault {
public:
    ArchiveFault(const QString& archivePath, qint64 noteId) : m_path(archivePath)
    {
        exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS test_fault BEFORE INSERT ON notifications"
                            " WHEN NEW.system_note_id = %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END;")
                 .arg(noteId));
    }
    ~ArchiveFault() { clear(); }
    ArchiveFault(const ArchiveFault&) = delete;
    ArchiveFault& operator=(const ArchiveFault&) = delete;

    void clear() { exec(QStringLiteral("DROP TRIGGER IF EXISTS test_fault;")); }

private:
    void exec(const QString& sql)
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 5000);
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close_v2(db);
    }

    QString m_path;
};

// The uuid a system database keeps for a row (table `record` of the usernoted database, or
// `notifications` of the legacy one), as a read finds it; empty when there is none.
inline QByteArray rowUuid(const QString& dbPath, qint64 id)
{
    sqlite3* db = nullptr;
    QByteArray uuid;
    if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const char* sql = "SELECT uuid FROM record WHERE rec_id = ?1";
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            st = nullptr;
            sqlite3_prepare_v2(db, "SELECT uuid FROM notifications WHERE note_id = ?1", -1, &st, nullptr);
        }
        sqlite3_bind_int64(st, 1, id);
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_BLOB)
            uuid = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return uuid;
}

class CaptureTest : public testing::Test {
protected:
    CaptureTest() = default;
    // The fake clock starts at `start` instead.
    explicit CaptureTest(const QDateTime& start) : clock(start) {}

    // Settings live in a file of the temporary config folder, like the real ones.
    bc::UserDefaults defaults { bc::UserDefaults::standardPath() };
    bc::FakeClock clock { QDateTime::fromSecsSinceEpoch(1700000000) };
    std::unique_ptr<bc::CofraStore> store = makeStore();
    bc::DiagnosticsStore diagnostics { clock, [this]() -> bc::CofraStore& { return *store; } };
    bc::PreferencesStore preferences { defaults };
    bc::FakeWorkspace workspace;
    bc::FakeAccessibility accessibility;
    bc::FakeFileWatcher fakeWatcher;

    std::unique_ptr<bc::CofraStore> makeStore()
    {
        return std::make_unique<bc::CofraStore>(bc::paths::archiveDatabase(), defaults, clock);
    }

    bc::NotificationListener::Services services(bc::FileWatcher* watcher = nullptr)
    {
        bc::NotificationListener::Services s;
        s.store = store.get();
        s.diagnostics = &diagnostics;
        s.preferences = &preferences;
        s.defaults = &defaults;
        s.clock = &clock;
        s.workspace = &workspace;
        s.accessibility = &accessibility;
        s.fileWatcher = watcher ? watcher : &fakeWatcher;
        return s;
    }

    std::unique_ptr<bc::NotificationListener> makeListener(bc::FileWatcher* watcher = nullptr)
    {
        return std::make_unique<bc::NotificationListener>(services(watcher));
    }

    // Seconds since 2001 of the fake clock's now, minus some seconds.
    double secondsAgo(double seconds) const { return clock.now2001() - seconds; }

    // Waits until the engine has no catch-up or poll at work or waiting, and its last
    // main-thread steps have run. The wait is generous: a catch-up of thousands of records under
    // the sanitizers, beside a whole suite run in parallel, takes seconds.
    static bool waitIdle(bc::NotificationListener& listener, int timeoutMs = 60000)
    {
        const bool idle = waitUntil([&] { return !listener.isBusy(); }, timeoutMs);
        QCoreApplication::processEvents();
        return idle;
    }

    void runCatchUp(bc::NotificationListener& listener)
    {
        listener.startCatchUp();
        ASSERT_TRUE(waitIdle(listener));
    }

    void poll(bc::NotificationListener& listener)
    {
        listener.pollUsernoted();
        ASSERT_TRUE(waitIdle(listener));
    }

    // A row of a database layer, stored straight into the archive under a note id, delivered at
    // `delivered` (seconds since 2001), or now.
    void archiveNote(qint64 noteId, const QString& bundleId, const QString& title,
        std::optional<double> delivered = std::nullopt)
    {
        bc::CapturedNotification n;
        n.noteId = noteId;
        n.appBundleId = bundleId;
        n.title = title;
        n.timestamp = delivered ? bc::time2001::toDateTime(*delivered) : clock.now();
        ASSERT_TRUE(store->insertSystem(n));
    }

    // The settings file is set aside (or never saved): every capture cursor is gone.
    void forgetCursors()
    {
        for (const QLatin1StringView key : { bc::settings::lastSeenUsernotedRecId.name, bc::settings::lastSeenSystemNoteId.name,
                 bc::settings::lastSeenUsernotedTimestamp.name, bc::settings::lastSeenUsernotedRecIds.name,
                 bc::settings::lastSeenUsernotedRecKey.name, bc::settings::lastSeenSystemNoteKey.name })
            defaults.remove(QString(key));
    }

    // The time cursor as a read saves it, with the ids processed at that time.
    void saveTimeCursor(const QSet<qint64>& recIds, double time)
    {
        store->saveUsernotedCursors(recIds, time, store->usernotedRecCursor(), clock.now2001());
    }

    // The record-id cursor as a read saves it: at record `recId` of the usernoted database,
    // delivered at `delivered`, with the record's uuid.
    void saveRecordCursor(qint64 recId, double delivered)
    {
        store->replaceUsernotedCursors(store->lastSeenUsernotedRecIds(),
            bc::settings::read(defaults, bc::settings::lastSeenUsernotedTimestamp),
            { recId, bc::RecordKey::delivered(delivered, rowUuid(usernotedPathInHome(), recId)) });
    }

    // A fresh store and engine on the same files, as after a restart of the program.
    void restart(std::unique_ptr<bc::NotificationListener>& listener)
    {
        listener.reset();
        store = makeStore();
        listener = makeListener();
    }

    // The same, with the settings file set aside (or never saved): the next launch has no cursors.
    void restartWithTheCursorsLost(std::unique_ptr<bc::NotificationListener>& listener)
    {
        listener.reset();
        forgetCursors();
        store = makeStore();
        listener = makeListener();
    }

    // Deletes the archived rows of these titles, one each, as the user does.
    void deleteArchived(const QStringList& titles)
    {
        QList<qint64> ids;
        for (const auto& n : store->fetch(100000))
            if (titles.contains(n.title))
                ids.append(n.dbId);
        ASSERT_EQ(ids.size(), titles.size());
        ASSERT_TRUE(store->deleteByIds(ids));
    }

    // The titles of every archived row, sorted.
    QStringList archivedTitles()
    {
        QStringList titles;
        for (const auto& n : store->fetch(100000))
            titles.append(n.title);
        titles.sort();
        return titles;
    }

    bool isArchived(const QString& title)
    {
        for (const auto& n : store->fetch(100000))
            if (n.title == title)
                return true;
        return false;
    }

    QStringList logMessages() const
    {
        QStringList out;
        for (const auto& e : diagnostics.entries())
            out.prepend(e.message); // the log is newest first
        return out;
    }
};

} // namespace bctest
