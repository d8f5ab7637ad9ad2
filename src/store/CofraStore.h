#pragma once
// The archive: one SQLite database of every captured notification. Every operation locks the
// store's mutex for all of its statements, so two operations never interleave; the mutex is
// taken in the order it was asked for.
//
// An archive that cannot be opened for writing (a damaged file, a read-only file or folder, a
// full disk) is only read for the whole run, where it can be: nothing is written to it, so a
// damaged file stays exactly as it was for the user to recover, and every operation that writes
// returns its empty result. openProblem() says why, for the launch to report.

#include "platform/PrivateFile.h"
#include "store/ArchiveSchema.h"
#include "store/CapturedNotification.h"
#include "store/CofraStats.h"
#include "store/ExcludedBundleIds.h"
#include "store/FairMutex.h"
#include "store/IdCursor.h"

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <atomic>
#include <limits>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace bc {

namespace sql {
class Statement;
}

struct RowCondition;

class Clock;
class UserDefaults;

struct AppEntry {
    QString bundleId;
    QString appName;
    bool operator==(const AppEntry&) const = default;
};

// A remembered deletion of a record of a system database: its note id and delivery date, or
// kUndated for a legacy note without a date of its own (which is known by its note id and texts).
struct SourceRecordKey {
    static constexpr double kUndated = -std::numeric_limits<double>::infinity();
    qint64 sourceId = 0;
    double timestamp = 0; // seconds since 2001, or kUndated
    bool isUndated() const { return timestamp == kUndated; }
    bool operator==(const SourceRecordKey&) const = default;
};

// The outcome of CofraStore::backup().
struct BackupResult {
    bool ok = false;
    // What went wrong, as a sentence with the system's text, for an alert or a log line.
    QString error;
    // The destination was the live archive or one of its companion files; nothing was written.
    bool refusedLiveArchive = false;
    // The destination was the settings file; nothing was written.
    bool refusedSettingsFile = false;
    OwnFile refusal() const
    {
        return refusedLiveArchive ? OwnFile::archive : refusedSettingsFile ? OwnFile::settings : OwnFile::none;
    }
};

class CofraStore {
public:
    // Opens (creating folder and file as needed, both private) the archive at dbPath.
    CofraStore(QString dbPath, UserDefaults& defaults, Clock& clock);
    ~CofraStore();
    CofraStore(const CofraStore&) = delete;
    CofraStore& operator=(const CofraStore&) = delete;

    // The archive in the data folder, with the standard settings and the system clock.
    static CofraStore& shared();

    const QString& dbPath() const { return m_dbPath; }
    // A connection exists (only for reading when the archive is not writable).
    bool isOpen() const { return m_db != nullptr; }
    bool isWritable() const { return m_db && !m_openProblem; }
    const std::optional<ArchiveOpenProblem>& openProblem() const { return m_openProblem; }

    // Live insert of an Accessibility capture: skipped for excluded apps and for a row with the
    // same app, title and body less than 300 s away.
    bool insert(const CapturedNotification& n);
    // Insert of a record of a system database, known by its note id and its delivery date: false
    // when the archive holds it already or the user deleted it, whatever its age. A record whose
    // note id another row holds with another date is another notification, archived without its
    // note id.
    bool insertSystem(const CapturedNotification& n);
    // The same for many records, in one transaction: for each record whether a row was added.
    // undated[i] is true when record i is a legacy note without a date of its own (it is dated
    // when it was read): such a note is known by its note id and its texts (app, title, body),
    // since a database made anew gives its ids again, and is archived without its note id, which
    // belongs to dated records; missing entries count as false. One that an earlier version
    // archived under its note id is known by that row's texts, and one whose deletion an earlier
    // version remembered by its note id alone stays out (see SystemInsert). nullopt when the
    // transaction failed (the archive is locked beyond the busy timeout, the disk is full, the
    // file is damaged or did not open); then none of the records is stored.
    std::optional<QList<bool>> insertSystemBatch(const QList<CapturedNotification>& records,
        const QList<bool>& undated = {});
    // How many records a caller hands to one insertSystemBatch(): large enough that the commit
    // costs little, small enough that other operations never wait long for the store.
    static constexpr int kBatchRows = 1000;
    // How long a statement waits for a lock another connection holds (a backup, a checkpoint).
    static constexpr int kBusyTimeoutMs = 3000;
    // At the opening only a moment: a writer that holds the archive longer does not hold up the launch.
    static constexpr int kOpeningBusyTimeoutMs = 250;
    // Pinned first, then newest first. readNumber, when given, receives the read's number: reads
    // are numbered in the order they see the archive (of every store in the process), so of two
    // pages the one with the higher number shows the later state.
    QList<CapturedNotification> fetch(int limit, quint64* readNumber = nullptr);
    // A number above every read so far, for a page that did not come from fetch().
    static quint64 takeReadNumber();
    int count();
    void togglePin(qint64 id);
    // The deletions below are the user's (and the one-time-code purge): each remembers the rows
    // it deletes that came from a system database, by note id and delivery date (an undated
    // legacy note by note id and texts), for the life of the archive, so that no read archives
    // them again (see deletedSourceRecords()).
    void deleteById(qint64 id);
    // Deletes every row of `ids` in one transaction: all of them or, when it fails, none.
    // Whether the transaction committed.
    bool deleteByIds(const QList<qint64>& ids);
    void deleteApp(const QString& appName);
    // Deletes the rows of one bundle id whose app name is empty or absent (an app without a name
    // must not take the nameless rows of every other app with it).
    void deleteUnnamedApp(const QString& bundleId);
    // Deletes one local calendar day ("yyyy-MM-dd"); an unparsable key deletes nothing.
    void deleteDay(const QString& dayKey);
    void deleteAll();
    // The retention period's deletion. The rows it ends are not the user's deletions: a read that
    // reaches a dated record again (a longer period, lost cursors) may store it. An undated legacy
    // note is dated when it is read, and so inside the period at every read: its deletion is
    // remembered. It forgets nothing the user deleted, whatever the clock says.
    int deleteOlderThan(long long days);
    QList<AppEntry> distinctApps();
    // Rows of one app / one day, for confirmations that state what a deletion removes.
    int countApp(const QString& appName);
    int countDay(const QString& dayKey);

    int deleteOneTimeCodes(long long olderThanHours);

    // The records the user deleted that the archive remembers (and the undated notes the retention
    // period ended), in the order of their keys.
    QList<SourceRecordKey> deletedSourceRecords();

    CofraStats stats();
    QString integrityCheck();
    // Copies the whole write-ahead log into the archive file now (after a background checkpoint
    // that is running has ended), and empties the log.
    void checkpoint();
    // Pages in the write-ahead log at which a commit asks for a checkpoint (SQLite's own
    // automatic checkpoint asks at the same size). A commit on the main thread leaves the
    // checkpoint, and the disk flush that ends it, to a background thread of its own connection,
    // so a live capture waits for the disk at most for the log's 32-byte header, when the log
    // starts over after a checkpoint that copied all of it; other threads checkpoint at once, as
    // SQLite would.
    static constexpr int kCheckpointPages = 1000;

    // Writes a complete, consistent copy of the archive to `destination` with SQLite's online
    // backup, including rows still in the write-ahead log. The copy goes to a private (0600)
    // temporary file beside the destination, is synced and then renamed over it; on any failure
    // the destination is unchanged and nothing is left behind. The destination is replaced by its
    // name (a symbolic link there is replaced by the copy, never followed); it is refused when it
    // names the archive copied, the program's archive or settings file, or a file SQLite keeps
    // beside a database (-wal, -shm, -journal), under any name (see PrivateFile).
    // Blocking: run it off the main thread. Captures may go on while it copies.
    BackupResult backup(const QString& destination);
    // Pages copied per step of backup(); the store's lock is held for one step at a time, so a
    // capture stored on the main thread meanwhile waits at most one step (a few milliseconds
    // also on a busy disk).
    static constexpr int kBackupPagesPerStep = 64;

    // Capture cursors (kept in the settings).
    // Ids are 64-bit, as the system databases store them. Each id cursor is kept with the key of
    // its record (see IdCursor): every writer writes an id together with its key.
    // The stored id cursors with their keys; none (0) without a stored value (0 or below). There
    // is no fallback to the archive's highest note id: it names no record of any one database,
    // and a read with it would only go from the start, which a read without a record-id cursor
    // does (from the reach of a first start) anyway; and a legacy note whose id lies below a
    // record id of the other database would never be imported.
    IdCursor usernotedRecCursor();
    IdCursor systemNoteCursor();
    QSet<qint64> lastSeenUsernotedRecIds() const;
    // The time cursor with its ids and the record-id cursor in one write. The time and its ids
    // are written when the time is not older than the stored one (an equal time writes the ids
    // again), or when the stored time is beyond `now` (seconds since 2001): it was taken from a
    // record dated in the future, or before the clock was set back. The id cursor moves forward only.
    void saveUsernotedCursors(const QSet<qint64>& recIds, double timestamp, const IdCursor& rec, double now);
    // The note-id cursor, forward only.
    void saveSystemNoteCursor(const IdCursor& note);
    // Write a database's cursors as given, also behind the stored ones: for a database that does
    // not hold the record its id cursor names (made anew, restored, replaced), which is read again
    // from its start.
    void replaceUsernotedCursors(const QSet<qint64>& recIds, double timestamp, const IdCursor& rec);
    void replaceSystemNoteCursor(const IdCursor& note);
    // The delivery time (seconds since 2001) of the newest row read from a system database that
    // is not later than notAfter; nullopt when there is none or the statement fails.
    std::optional<double> newestSystemRecordTime(double notAfter);

    // The statements that fetch(), insert()'s duplicate test and distinctApps() run (query plans,
    // benchmarks).
    static const char* fetchStatement();
    static const char* duplicateStatement();
    static const char* distinctAppsStatement();
    // The one-time-code purge's statement.
    static const char* oneTimeCodeStatement();
    // Every statement of the deletions but the one of every row (query plans).
    static std::vector<std::string> deletionStatements();

private:
    // Deletes the rows `rows` selects in one transaction, remembering those from a source; the
    // rows deleted, nullopt when the transaction failed (then nothing is deleted). Called under
    // the lock.
    std::optional<int> removeRows(const RowCondition& rows);
    // Whether the tables of the source records and of what the archive knows of itself exist
    // (created when missing, with the upgrade of an earlier version's archive). Under the lock.
    bool hasSourceRecords();
    void open();
    void restrictFileModes();
    std::optional<ArchiveOpenProblem> openForWriting();
    // The first failure of the schema statements that shows the file cannot be written.
    std::optional<ArchiveOpenProblem> createSchema();
    // How many rows a fetch of `limit` rows makes room for. Called under the lock.
    qsizetype rowsUpTo(int limit);
    // Copies the archive's pages into the open database copy, a step at a time; SQLite's result.
    int copyPagesTo(sqlite3* copy);
    // SQLite's write-ahead-log hook: called after each commit with the log's size in pages.
    static int logCommitted(void* store, sqlite3* db, const char* name, int pages);
    void checkpointInBackground();
    // Empties a log that a burst made large, once all of it is in the archive, in a pause between
    // commits; gives up after about a second without one. On the background checkpoint's thread.
    void emptyLargeLogInAPause(sqlite3* db);
    // How long no commit has ended, in milliseconds.
    qint64 msSinceLastCommit() const;
    std::optional<std::pair<double, double>> dayBounds(const QString& dayKey) const;

    QString m_dbPath;
    UserDefaults& m_defaults;
    ExcludedBundleIds m_excluded;
    Clock& m_clock;
    sqlite3* m_db = nullptr;
    std::optional<ArchiveOpenProblem> m_openProblem;
    bool m_sourceRecordsReady = false;
    // Read when the tables are ready (see hasSourceRecords()).
    ArchiveSchema::Facts m_facts;
    // Fair, so a capture waits for at most one step of a running backup.
    mutable FairMutex m_mutex;
    // The background checkpoint asked for by a commit on the main thread; one at a time.
    std::atomic<bool> m_checkpointRunning { false };
    // Set as the store goes: a background checkpoint looking for a pause ends at once.
    std::atomic<bool> m_closing { false };
    // When the last commit of this store's connection ended, on the steady clock (nanoseconds).
    std::atomic<qint64> m_lastCommitNs { 0 };
    QFuture<void> m_checkpointJob;
};

} // namespace bc
