#include "store/CofraStore.h"

#include "platform/BackgroundPool.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/PrivateFile.h"
#include "platform/Shared.h"
#include "platform/Time2001.h"
#include "platform/UserDefaults.h"
#include "store/ArchiveSchema.h"
#include "store/SettingsKeys.h"
#include "store/Sqlite.h"
#include "store/SystemInsert.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <variant>
#include <vector>

namespace bc {

using sql::Statement;

namespace {

constexpr const char* kFetch =
    "SELECT id, system_note_id, bundle_id, app_name, title, body, timestamp, pinned\n"
    "FROM notifications\n"
    "ORDER BY pinned DESC, timestamp DESC\n"
    "LIMIT ?;";

// The window test is written as a range as well, so it can use the time index; the ABS() test
// keeps the result exactly that of the window. "+bundle_id" keeps the planner on the time index.
constexpr const char* kDuplicate =
    "SELECT COUNT(*) FROM notifications\n"
    "WHERE +bundle_id = ? AND title = ? AND body = ?\n"
    "AND timestamp > ?4 - 301 AND timestamp < ?4 + 301\n"
    "AND ABS(timestamp - ?4) < 300;";

constexpr const char* kDistinctApps =
    "SELECT DISTINCT bundle_id, app_name\n"
    "FROM notifications\n"
    "WHERE bundle_id IS NOT NULL AND bundle_id != ''\n"
    "ORDER BY app_name COLLATE NOCASE ASC;";

constexpr const char* kOneTimeCodeKeywords[] = {
    "otp", "2fa", "two-factor", "two factor", "verification code", "verify", "your code", "codice",
    "codice monouso", "bestätigungscode", "einmalpasswort", "code de vérification",
    "code de verification", "passcode", "authenticate", "one-time", "einmalig",
};

// The rows the one-time-code purge deletes: older than ?1, with a code or a keyword.
std::string buildOneTimeCodeCondition()
{
    std::string s = "timestamp < ?1\nAND (";
    s += "title GLOB '*[0-9][0-9][0-9][0-9]*' OR body GLOB '*[0-9][0-9][0-9][0-9]*'";
    for (const char* k : kOneTimeCodeKeywords) {
        s += " OR LOWER(title) LIKE '%";
        s += k;
        s += "%' OR LOWER(body)  LIKE '%";
        s += k;
        s += "%'";
    }
    s += ")";
    return s;
}

const std::string& oneTimeCodeCondition()
{
    static const std::string condition = buildOneTimeCodeCondition();
    return condition;
}

// What the write-ahead log keeps on disk once it starts over after a checkpoint.
constexpr qint64 kLogSizeLimitBytes = 4 * 1024 * 1024;
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit=4194304;";
// Commits closer together than this are one burst; the background checkpoint looks for a pause
// this long for about a second.
constexpr qint64 kPauseMs = 5;
constexpr int kPauseRounds = 200;

// Another connection holds the archive at this moment, which says nothing about the file.
bool isLock(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// A write transaction on the archive, begun IMMEDIATE: the write lock is taken at once, waiting
// out another writer within the busy timeout. Rolled back unless committed.
class WriteTransaction {
public:
    explicit WriteTransaction(sqlite3* db) : m_db(db), m_open(db && sql::exec(db, "BEGIN IMMEDIATE;") == SQLITE_OK) {}
    ~WriteTransaction()
    {
        if (m_open && !sqlite3_get_autocommit(m_db))
            sql::exec(m_db, "ROLLBACK;");
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool isOpen() const { return m_open; }
    bool commit()
    {
        if (!m_open || sql::exec(m_db, "COMMIT;") != SQLITE_OK)
            return false;
        m_open = false;
        return true;
    }

private:
    sqlite3* m_db;
    bool m_open;
};

} // namespace

// The rows one deletion removes: a condition on the table notifications (every row when it is
// empty) and the values of its parameters ?1, ?2... in order.
struct RowCondition {
    using Value = std::variant<qint64, double, QString>;
    std::string where;
    std::vector<Value> values;

    void bindTo(Statement& st) const
    {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int index = int(i) + 1;
            std::visit(
                [&](const auto& v) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, qint64>)
                        st.bindInt64(index, v);
                    else
                        st.bind(index, v);
                },
                values[i]);
        }
    }
};

namespace {

// The conditions of the user's deletions (see RowCondition).
// The rows of a list of archive ids, as one parameter (a JSON array), so that a deletion of a
// selection runs each of its statements once, however many rows are selected.
constexpr const char* kRowsWithIds = "id IN (SELECT value FROM json_each(?1))";
constexpr const char* kRowsOfApp = "app_name = ?1";
constexpr const char* kRowsOfUnnamedApp = "bundle_id = ?1 AND (app_name IS NULL OR app_name = '')";
constexpr const char* kRowsOfDay = "timestamp >= ?1 AND timestamp < ?2";

// The entries of source_records and undated_notes that point to the rows `where` selects (every
// row when it is empty), found by those tables' indexes on row_id.
std::string pointingToRows(const std::string& where)
{
    return where.empty() ? std::string("row_id IS NOT NULL") : "row_id IN (SELECT id FROM notifications WHERE " + where + ")";
}

// Notes, as deleted undated notes, the rows an earlier version wrote among those `where` selects:
// that version archived a legacy note without a date of its own under its note id, so any of them
// may have been one. Known by its note id and its texts, such a note stays out, and other notes
// that a database made anew gives the same id are archived.
std::string rememberEarlierRows(const std::string& where)
{
    // "+id": the condition's own index finds the rows, not a walk of every earlier one.
    return "INSERT OR IGNORE INTO undated_notes (source_id, texts, row_id)\n"
           "SELECT system_note_id, note_texts(bundle_id, title, body), NULL FROM notifications\n"
           "WHERE system_note_id IS NOT NULL" + (where.empty() ? std::string() : " AND (" + where + ")") + "\n"
           "AND +id <= (SELECT value FROM archive_facts WHERE name = 'earlier_rows_end');";
}

// Retention (?1 the cutoff), in this order:
// - the rows an earlier version wrote, which may be undated notes, as in a deletion
//   (rememberEarlierRows());
// - an undated note's row: its deletion is remembered, since the note is dated when it is read and
//   so always inside the period;
// - the dated records stored without their source id: their entries go with their rows, as a row
//   stored under its source id goes, and a read may store them again;
// - the rows.
// Nothing the user deleted is forgotten, and no clock decides what a read may store: a clock set
// ahead for one launch ends rows, never a deletion.
constexpr const char* kRetentionOlderRows = "timestamp < ?1";
constexpr const char* kRetentionUndated =
    "UPDATE undated_notes SET row_id = NULL\n"
    "WHERE row_id IN (SELECT id FROM notifications WHERE timestamp < ?1);";
constexpr const char* kRetentionDated =
    "DELETE FROM source_records WHERE row_id IN (SELECT id FROM notifications WHERE timestamp < ?1);";
constexpr const char* kRetentionRows = "DELETE FROM notifications WHERE timestamp < ?1;";

RowCondition rowsWithIds(const QList<qint64>& ids)
{
    QString list = QStringLiteral("[");
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0)
            list += u',';
        list += QString::number(ids[i]);
    }
    list += u']';
    return { kRowsWithIds, { list } };
}

// The statements of a deletion, each run once: the rows that came from a source are remembered
// (a dated record by its source id and delivery date; a row stored without its source id through
// its entry in source_records or undated_notes), and so are the rows an earlier version wrote
// (`earlierRows`: there are some); then the rows are deleted. Without a condition SQLite empties
// the table in one step.
std::vector<std::string> removalStatements(const std::string& where, bool earlierRows)
{
    const std::string and_ = where.empty() ? std::string() : " AND (" + where + ")";
    std::vector<std::string> statements {
        "INSERT OR IGNORE INTO source_records (source_id, timestamp, row_id)\n"
        "SELECT system_note_id, timestamp, NULL FROM notifications\n"
        "WHERE system_note_id IS NOT NULL AND timestamp IS NOT NULL" + and_ + ";",
        "UPDATE source_records SET row_id = NULL\nWHERE " + pointingToRows(where) + ";",
        "UPDATE undated_notes SET row_id = NULL\nWHERE " + pointingToRows(where) + ";",
    };
    if (earlierRows)
        statements.push_back(rememberEarlierRows(where));
    statements.push_back("DELETE FROM notifications" + (where.empty() ? std::string() : " WHERE " + where) + ";");
    return statements;
}

// Deletes the rows `rows` selects inside a transaction of the caller's, remembering those that
// came from a source, so that no read archives them again; the number of rows deleted, nullopt
// when a statement failed.
std::optional<int> deleteRemembering(sqlite3* db, const RowCondition& rows, bool earlierRows)
{
    for (const std::string& text : removalStatements(rows.where, earlierRows)) {
        Statement st(db, text.c_str());
        rows.bindTo(st);
        if (st.step() != SQLITE_DONE)
            return std::nullopt;
    }
    return sqlite3_changes(db);
}

// A stored row keeps one id across reads, so focus and selection follow it when the page is read
// again: the row id itself in a UUID of our own layout (version 8), made without hashing or
// drawing random bytes, since a page reads hundreds of rows.
QUuid rowUuid(qint64 dbId)
{
    const quint64 v = static_cast<quint64>(dbId);
    return QUuid(0x6f3b2c1eu, 0x8d4a, ushort(0x8000 | (v >> 56)), 0xac, uchar(v >> 48), uchar(v >> 40), uchar(v >> 32),
        uchar(v >> 24), uchar(v >> 16), uchar(v >> 8), uchar(v));
}

// Texts that repeat from row to row (bundle ids, app names) read once per value for a whole
// read, the rows sharing one string, instead of one allocation per row. At most kMaxValues
// values are kept; others are read as they come.
class SharedTexts {
public:
    QString text(const Statement& st, int column)
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), column));
        if (!p)
            return QString();
        const int size = sqlite3_column_bytes(st.get(), column);
        // Looked up without a copy of the bytes.
        const auto it = m_values.constFind(QByteArray::fromRawData(p, size));
        if (it != m_values.constEnd())
            return *it;
        QString value = QString::fromUtf8(p, size);
        if (m_values.size() < kMaxValues)
            m_values.insert(QByteArray(p, size), value);
        return value;
    }

private:
    static constexpr qsizetype kMaxValues = 1024;
    QHash<QByteArray, QString> m_values;
};

// The connection is opened serialised: every call on it takes its mutex, thirteen for a row read
// (the step and each column's reads), each an atomic operation when the mutex is free. Held by a
// read for all its rows, the mutex is taken again by each of those calls as the thread's own,
// which costs no atomic operation. Only a thread that holds the store's lock uses the connection,
// so nothing waits longer for it.
class ConnectionHeld {
public:
    explicit ConnectionHeld(sqlite3* db) : m_mutex(sqlite3_db_mutex(db)) { sqlite3_mutex_enter(m_mutex); }
    ~ConnectionHeld() { sqlite3_mutex_leave(m_mutex); }
    ConnectionHeld(const ConnectionHeld&) = delete;
    ConnectionHeld& operator=(const ConnectionHeld&) = delete;

private:
    sqlite3_mutex* m_mutex;
};

// Reads the statement's current row into `n`, a row made in place in the list being read (no
// copy of the record per row). Columns read as 0 where they hold NULL: system_note_id of a row
// stored without its source id, and a timestamp another program left out.
void readRow(const Statement& st, SharedTexts& shared, CapturedNotification& n)
{
    n.noteId = st.int64(1);
    n.appBundleId = shared.text(st, 2);
    n.appName = shared.text(st, 3);
    n.title = st.text(4);
    n.body = st.text(5);
    // In UTC: local time would ask the C library for the zone again on every row (a stat() of
    // /etc/localtime when TZ is unset). Every display converts to the zone it shows.
    n.timestamp = time2001::toUtcDateTime(st.real(6));
    n.pinned = st.int64(7) != 0;
}

QString sqliteError(sqlite3* db, int rc)
{
    QString text = QString::fromUtf8(sqlite3_errstr(rc));
    const int err = db ? sqlite3_system_errno(db) : 0;
    if (err != 0)
        text += QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(err)) + u')';
    return text;
}

} // namespace

CofraStore::CofraStore(QString dbPath, UserDefaults& defaults, Clock& clock)
    : m_dbPath(std::move(dbPath)), m_defaults(defaults), m_excluded(defaults), m_clock(clock)
{
    PrivateFile::makeFolder(QFileInfo(m_dbPath).absolutePath());
    open();
}

CofraStore::~CofraStore()
{
    m_closing = true;
    m_checkpointJob.waitForFinished();
    if (m_db)
        sqlite3_close_v2(m_db);
}

CofraStore& CofraStore::shared()
{
    return SharedInstance<CofraStore>::get([] {
        return std::make_unique<CofraStore>(paths::archiveDatabase(), UserDefaults::standard(), Clock::system());
    });
}

const char* CofraStore::fetchStatement() { return kFetch; }
const char* CofraStore::duplicateStatement() { return kDuplicate; }
const char* CofraStore::distinctAppsStatement() { return kDistinctApps; }

std::vector<std::string> CofraStore::deletionStatements()
{
    std::vector<std::string> all { rememberEarlierRows(kRetentionOlderRows), kRetentionUndated, kRetentionDated,
        kRetentionRows };
    for (const std::string& where : { std::string(kRowsWithIds), std::string(kRowsOfApp), std::string(kRowsOfUnnamedApp),
             std::string(kRowsOfDay), oneTimeCodeCondition() }) {
        for (std::string& statement : removalStatements(where, true))
            all.push_back(std::move(statement));
    }
    return all;
}

const char* CofraStore::oneTimeCodeStatement()
{
    static const std::string statement = "DELETE FROM notifications\nWHERE " + oneTimeCodeCondition() + ";";
    return statement.c_str();
}

void CofraStore::open()
{
    restrictFileModes();
    m_openProblem = openForWriting();
    // Once open, another connection (a backup, a checkpoint, a second copy of the program) may
    // hold a lock for a moment: statements wait for it rather than fail.
    const auto waitForLocks = [this] {
        if (m_db)
            sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    };
    if (!m_openProblem) {
        waitForLocks();
        return;
    }
    // Read only from here on: the rows stay visible where the file can be read, and nothing done
    // in this run can change the file.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(m_dbPath).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX,
            nullptr)
        == SQLITE_OK)
        m_db = db;
    else
        sqlite3_close_v2(db);
    waitForLocks();
}

void CofraStore::restrictFileModes()
{
    // The database engine gives a new -wal or -shm file the mode of the archive itself, so the
    // archive is private before the opening, and a new one is created private. A main file the
    // user made read-only stays read-only (the opening reports it); its companions become
    // writable again, since a read-only -shm would keep the archive unwritable after the user
    // has repaired the main file.
    const QByteArray main = QFile::encodeName(m_dbPath);
    struct stat st {};
    if (::stat(main.constData(), &st) != 0) {
        const int fd = ::open(main.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    } else if (S_ISREG(st.st_mode)) {
        PrivateFile::setModeIfOwned(m_dbPath, (st.st_mode & S_IWUSR) ? 0600 : 0400);
    }
    for (const char* companion : { "-wal", "-shm" })
        PrivateFile::setModeIfOwned(m_dbPath + QLatin1String(companion), 0600);
}

std::optional<ArchiveOpenProblem> CofraStore::openForWriting()
{
    sqlite3* db = nullptr;
    std::optional<ArchiveOpenProblem> problem;
    const int rc = sqlite3_open_v2(QFile::encodeName(m_dbPath).constData(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // A reader that holds the file for a moment (a backup, a preview of a brand-new archive) is
    // waited for; a writer that keeps it longer does not hold up the launch (see below).
    if (db)
        sqlite3_busy_timeout(db, kOpeningBusyTimeoutMs);
    if (rc != SQLITE_OK)
        problem = db ? ArchiveOpenProblem::of(db) : ArchiveOpenProblem::of(rc);
    // The engine opens a file it may not write for reading instead, without saying so.
    else if (sqlite3_db_readonly(db, "main") == 1)
        problem = ArchiveOpenProblem::of(SQLITE_READONLY);
    else if (const int journal = sql::exec(db, "PRAGMA journal_mode=WAL;"); journal != SQLITE_OK && !isLock(journal))
        problem = ArchiveOpenProblem::of(db);

    if (!problem) {
        // With the write-ahead log, NORMAL keeps the file consistent through any crash and syncs
        // at checkpoints instead of at every commit: a live capture then costs no disk flush.
        // Only a power loss can take back the last few captures.
        sql::exec(db, "PRAGMA synchronous=NORMAL;");
        // A burst of commits can grow the log far beyond the checkpoint size while a checkpoint
        // runs; once the log starts over, it is cut back to this size instead of keeping its peak.
        sql::exec(db, kJournalSizeLimit);
        // In place of SQLite's automatic checkpoint, which would flush on the committing thread.
        sqlite3_wal_hook(db, &CofraStore::logCommitted, this);
        ArchiveSchema::addFunctions(db);
        m_db = db;
        // The schema goes in one write transaction, which proves that the file, its folder and
        // its companions can be written. While another writer holds the archive, the schema is
        // created without it, as it can.
        const int begin = sql::exec(db, "BEGIN IMMEDIATE;");
        if (isLock(begin)) {
            createSchema();
            return std::nullopt;
        }
        if (begin != SQLITE_OK)
            problem = ArchiveOpenProblem::of(db);
        else if (!(problem = createSchema()) && sql::exec(db, "COMMIT;") != SQLITE_OK)
            problem = ArchiveOpenProblem::of(db);
        if (!problem)
            return std::nullopt;
        m_db = nullptr;
    }
    if (db) {
        sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
    return problem;
}

std::optional<ArchiveOpenProblem> CofraStore::createSchema()
{
    // A statement that fails for want of a writable, healthy file decides; others (a table of
    // another shape left by an older tool) are passed over as before.
    std::optional<ArchiveOpenProblem> result = ArchiveSchema::createNotifications(m_db);
    const int sourceRecords = ArchiveSchema::createSourceRecords(m_db, m_facts);
    m_sourceRecordsReady = sourceRecords == SQLITE_OK;
    // Told by its result: the upgrade's savepoint, rolled back, leaves the connection's own at none.
    if (!result && ArchiveSchema::isFileProblem(sourceRecords))
        result = ArchiveOpenProblem::of(sourceRecords);
    return result;
}

bool CofraStore::insert(const CapturedNotification& n)
{
    if (m_excluded.listHolds(n.appBundleId))
        return false;
    std::lock_guard lock(m_mutex);
    // The duplicate test and the insert in one transaction: another connection (a second copy of
    // the program) cannot store the same capture between them.
    WriteTransaction transaction(m_db);
    if (!transaction.isOpen())
        return false;
    const double ts = time2001::fromDateTime(n.timestamp);
    {
        Statement dup(m_db, kDuplicate);
        if (dup.ok()) {
            dup.bind(1, n.appBundleId);
            dup.bind(2, n.title);
            dup.bind(3, n.body);
            dup.bind(4, ts);
            if (dup.step() == SQLITE_ROW && dup.int32(0) > 0)
                return false;
        }
    }
    Statement ins(m_db, SystemInsert::kInsertWithoutSourceId);
    if (!ins.ok())
        return false;
    ins.bind(1, n.appBundleId);
    ins.bind(2, n.appName);
    ins.bind(3, n.title);
    ins.bind(4, n.body);
    ins.bind(5, ts);
    return ins.step() == SQLITE_DONE && transaction.commit();
}

bool CofraStore::insertSystem(const CapturedNotification& n)
{
    const std::optional<QList<bool>> added = insertSystemBatch({ n });
    return added && added->value(0);
}

std::optional<QList<bool>> CofraStore::insertSystemBatch(const QList<CapturedNotification>& records,
    const QList<bool>& undated)
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return std::nullopt;
    if (records.isEmpty())
        return QList<bool>();
    WriteTransaction transaction(m_db);
    if (!transaction.isOpen() || !hasSourceRecords())
        return std::nullopt;
    QList<bool> added;
    added.reserve(records.size());
    {
        SystemInsert insert(m_db, m_facts.earlierRowsEnd);
        if (!insert.ok())
            return std::nullopt;
        for (qsizetype i = 0; i < records.size(); ++i) {
            const SystemInsert::Outcome outcome = insert.store(records[i], undated.value(i, false));
            if (outcome == SystemInsert::Outcome::failed)
                return std::nullopt;
            added.append(outcome == SystemInsert::Outcome::added);
        }
    }
    if (!transaction.commit())
        return std::nullopt;
    return added;
}

namespace {
std::atomic<quint64> g_readNumbers { 0 };
}

quint64 CofraStore::takeReadNumber() { return ++g_readNumbers; }

QList<CapturedNotification> CofraStore::fetch(int limit, quint64* readNumber)
{
    QList<CapturedNotification> out;
    std::lock_guard lock(m_mutex);
    // Taken under the lock: no change of this archive can come between the number and the read.
    if (readNumber)
        *readNumber = takeReadNumber();
    Statement st(m_db, kFetch);
    if (!st.ok())
        return out;
    st.bindInt(1, limit);
    out.reserve(rowsUpTo(limit));
    const ConnectionHeld held(m_db);
    SharedTexts shared;
    while (st.step() == SQLITE_ROW) {
        const qint64 dbId = st.int64(0);
        CapturedNotification& n = dbId > 0 ? out.emplaceBack(rowUuid(dbId)) : out.emplaceBack();
        n.dbId = dbId;
        readRow(st, shared, n);
    }
    return out;
}

qsizetype CofraStore::rowsUpTo(int limit)
{
    // A small page is reserved as asked. For a large one the rows are counted first (up to the
    // limit, which costs a fraction of reading them): a list grown row by row would be copied
    // to new memory again and again, and the limit can be far above what the archive holds.
    constexpr int kReservedAsAsked = 4096;
    if (limit <= kReservedAsAsked)
        return std::max(limit, 0);
    Statement st(m_db, "SELECT COUNT(*) FROM (SELECT 1 FROM notifications LIMIT ?);");
    st.bindInt(1, limit);
    return st.step() == SQLITE_ROW ? qsizetype(st.int64(0)) : kReservedAsAsked;
}

int CofraStore::count()
{
    std::lock_guard lock(m_mutex);
    Statement st(m_db, "SELECT COUNT(*) FROM notifications");
    return st.step() == SQLITE_ROW ? st.int32(0) : 0;
}

void CofraStore::togglePin(qint64 id)
{
    std::lock_guard lock(m_mutex);
    Statement st(m_db, "UPDATE notifications SET pinned = CASE WHEN pinned=1 THEN 0 ELSE 1 END WHERE id = ?");
    st.bindInt64(1, id);
    st.step();
}

void CofraStore::deleteById(qint64 id) { deleteByIds({ id }); }

bool CofraStore::deleteByIds(const QList<qint64>& ids)
{
    std::lock_guard lock(m_mutex);
    return removeRows(rowsWithIds(ids)).has_value();
}

void CofraStore::deleteApp(const QString& appName)
{
    std::lock_guard lock(m_mutex);
    removeRows({ kRowsOfApp, { appName } });
}

void CofraStore::deleteUnnamedApp(const QString& bundleId)
{
    std::lock_guard lock(m_mutex);
    removeRows({ kRowsOfUnnamedApp, { bundleId } });
}

std::optional<std::pair<double, double>> CofraStore::dayBounds(const QString& dayKey) const
{
    const auto day = time2001::parseDayKey(dayKey);
    if (!day)
        return std::nullopt;
    return time2001::localDayBounds(*day);
}

void CofraStore::deleteDay(const QString& dayKey)
{
    const auto bounds = dayBounds(dayKey);
    if (!bounds)
        return;
    std::lock_guard lock(m_mutex);
    removeRows({ kRowsOfDay, { bounds->first, bounds->second } });
}

int CofraStore::countApp(const QString& appName)
{
    std::lock_guard lock(m_mutex);
    Statement st(m_db, "SELECT COUNT(*) FROM notifications WHERE app_name = ?");
    st.bind(1, appName);
    return st.step() == SQLITE_ROW ? st.int32(0) : 0;
}

int CofraStore::countDay(const QString& dayKey)
{
    const auto bounds = dayBounds(dayKey);
    if (!bounds)
        return 0;
    std::lock_guard lock(m_mutex);
    Statement st(m_db, "SELECT COUNT(*) FROM notifications WHERE timestamp >= ? AND timestamp < ?;");
    st.bind(1, bounds->first);
    st.bind(2, bounds->second);
    return st.step() == SQLITE_ROW ? st.int32(0) : 0;
}

void CofraStore::deleteAll()
{
    std::lock_guard lock(m_mutex);
    removeRows({});
}

int CofraStore::deleteOlderThan(long long days)
{
    std::lock_guard lock(m_mutex);
    WriteTransaction transaction(m_db);
    if (!transaction.isOpen() || !hasSourceRecords())
        return 0;
    const double cutoff = time2001::cutoffBefore(m_clock.now2001(), days, 86400.0);
    const auto run = [this, cutoff](const std::string& text) {
        Statement st(m_db, text.c_str());
        st.bind(1, cutoff);
        return st.step() == SQLITE_DONE;
    };
    if (m_facts.earlierRowsEnd > 0 && !run(rememberEarlierRows(kRetentionOlderRows)))
        return 0;
    if (!run(kRetentionUndated) || !run(kRetentionDated) || !run(kRetentionRows))
        return 0;
    const int deleted = sqlite3_changes(m_db);
    return transaction.commit() ? deleted : 0;
}

QList<AppEntry> CofraStore::distinctApps()
{
    QList<AppEntry> out;
    std::lock_guard lock(m_mutex);
    Statement st(m_db, kDistinctApps);
    while (st.step() == SQLITE_ROW)
        out.append({ st.text(0), st.text(1) });
    return out;
}

int CofraStore::deleteOneTimeCodes(long long olderThanHours)
{
    if (olderThanHours < 1)
        return 0;
    std::lock_guard lock(m_mutex);
    const double cutoff = time2001::cutoffBefore(m_clock.now2001(), olderThanHours, 3600.0);
    return removeRows({ oneTimeCodeCondition(), { cutoff } }).value_or(0);
}

std::optional<int> CofraStore::removeRows(const RowCondition& rows)
{
    WriteTransaction transaction(m_db);
    if (!transaction.isOpen() || !hasSourceRecords())
        return std::nullopt;
    const std::optional<int> deleted = deleteRemembering(m_db, rows, m_facts.earlierRowsEnd > 0);
    if (!deleted || !transaction.commit())
        return std::nullopt;
    return deleted;
}

QList<SourceRecordKey> CofraStore::deletedSourceRecords()
{
    QList<SourceRecordKey> keys;
    std::lock_guard lock(m_mutex);
    Statement st(m_db,
        "SELECT source_id, timestamp FROM source_records WHERE row_id IS NULL\n"
        "UNION ALL SELECT source_id, -1e999 FROM undated_notes WHERE row_id IS NULL\n"
        "ORDER BY 1, 2;");
    while (st.step() == SQLITE_ROW)
        keys.append({ st.int64(0), st.real(1) });
    return keys;
}

bool CofraStore::hasSourceRecords()
{
    if (!m_sourceRecordsReady)
        m_sourceRecordsReady = ArchiveSchema::createSourceRecords(m_db, m_facts) == SQLITE_OK;
    return m_sourceRecordsReady;
}

CofraStats CofraStore::stats()
{
    CofraStats s;
    {
        std::lock_guard lock(m_mutex);
        Statement counts(m_db, "SELECT COUNT(*), SUM(pinned), COUNT(DISTINCT bundle_id) FROM notifications;");
        if (counts.step() == SQLITE_ROW) {
            s.totalCount = counts.int32(0);
            s.pinnedCount = counts.int32(1);
            s.distinctAppsCount = counts.int32(2);
        }
        Statement range(m_db, "SELECT MIN(timestamp), MAX(timestamp) FROM notifications;");
        if (range.step() == SQLITE_ROW) {
            const double first = range.real(0);
            const double last = range.real(1);
            if (first > 0)
                s.firstTimestamp = time2001::toDateTime(first);
            if (last > 0)
                s.lastTimestamp = time2001::toDateTime(last);
        }
    }
    s.readFileSizes(m_dbPath);
    return s;
}

QString CofraStore::integrityCheck()
{
    std::lock_guard lock(m_mutex);
    Statement st(m_db, "PRAGMA integrity_check;");
    if (!st.ok())
        return QStringLiteral("Failed to prepare integrity_check");
    QStringList lines;
    while (st.step() == SQLITE_ROW) {
        if (st.isNull(0))
            continue;
        lines << st.text(0);
    }
    if (lines.size() == 1 && lines.first() == QLatin1String("ok"))
        return QStringLiteral("ok");
    return lines.join(u'\n');
}

void CofraStore::checkpoint()
{
    std::lock_guard lock(m_mutex);
    // One checkpoint runs at a time: a background one ends first (it is started under this lock).
    m_checkpointJob.waitForFinished();
    // TRUNCATE: FULL, and the log emptied, so that no commit pays for cutting down a large one.
    sql::exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE);");
}

namespace {

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

qint64 CofraStore::msSinceLastCommit() const { return (steadyNs() - m_lastCommitNs) / 1000000; }

int CofraStore::logCommitted(void* store, sqlite3* db, const char* name, int pages)
{
    static_cast<CofraStore*>(store)->m_lastCommitNs = steadyNs();
    if (pages < kCheckpointPages)
        return SQLITE_OK;
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        static_cast<CofraStore*>(store)->checkpointInBackground();
    else
        sqlite3_wal_checkpoint(db, name); // what SQLite's automatic checkpoint does
    return SQLITE_OK;
}

void CofraStore::checkpointInBackground()
{
    if (m_checkpointRunning.exchange(true))
        return;
    // A connection of its own and a passive checkpoint: it copies what it can without waiting for
    // the store's lock, a writer or a reader, and captures go on meanwhile.
    m_checkpointJob = QtConcurrent::run(&BackgroundPool::pool(), [this] {
        BackgroundPool::lowerCurrentThreadPriority();
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(m_dbPath).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                nullptr)
                == SQLITE_OK
            && sql::exec(db, "PRAGMA schema_version;") == SQLITE_OK) // reads the header: the log is opened
            emptyLargeLogInAPause(db);
        sqlite3_close_v2(db);
        m_checkpointRunning = false;
    });
}

void CofraStore::emptyLargeLogInAPause(sqlite3* db)
{
    // Once the whole log is in the archive, a log that a burst made large is emptied here, not cut
    // down by the next commit, which may be on the main thread (freeing the space of a large file
    // takes a while). Emptying it holds the write lock all that while, so it waits for a pause
    // between commits: during a burst the log only grows, and the captures never wait for it.
    // Each round copies what was committed meanwhile; without a busy handler the checkpoints give
    // way to any writer.
    for (int round = 0; round < kPauseRounds && !m_closing; ++round) {
        int logFrames = 0;
        int copiedFrames = 0;
        if (sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames) != SQLITE_OK
            || copiedFrames != logFrames || QFileInfo(m_dbPath + QStringLiteral("-wal")).size() <= kLogSizeLimitBytes)
            return;
        const qint64 quiet = msSinceLastCommit();
        if (quiet >= kPauseMs) {
            sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs - quiet));
    }
}

namespace {

// The pages carry the archive's write-ahead-log mark; a backup is better one file on its own,
// which opens anywhere (also read-only) without companion files.
int makeStandalone(sqlite3* copy)
{
    Statement mode(copy, "PRAGMA journal_mode=DELETE;");
    int rc = mode.step();
    if (rc == SQLITE_ROW)
        rc = mode.text(0) == QLatin1String("delete") ? SQLITE_OK : SQLITE_ERROR;
    return rc;
}

} // namespace

BackupResult CofraStore::backup(const QString& destination)
{
    BackupResult result;
    // The destination is refused, when it is one of the program's own files or the archive this
    // copy is made from, as it is opened and again as the copy takes its name.
    PrivateFile file(destination);
    file.setSourceDatabase(m_dbPath);
    const auto refused = [&file, &result] {
        result.refusedLiveArchive = file.refusal() == OwnFile::archive;
        result.refusedSettingsFile = file.refusal() == OwnFile::settings;
        result.error = file.errorString() + u'.';
        return result;
    };
    if (!file.open()) {
        if (file.refusal() != OwnFile::none)
            return refused();
        result.error = QStringLiteral("Could not write in %1: %2").arg(QFileInfo(destination).absolutePath(), file.errorString());
        return result;
    }
    file.device().close();
    if (!isOpen()) {
        result.error = QStringLiteral("The archive database %1 is not open.").arg(m_dbPath);
        return result;
    }
    if (!QFileInfo::exists(m_dbPath)) {
        result.error = QStringLiteral("The archive database %1 is missing: %2")
                           .arg(m_dbPath, QString::fromLocal8Bit(std::strerror(ENOENT)));
        return result;
    }

    // The copy has its own connection, with the mutex that lets captures on the archive's
    // connection update pages it has already copied. It needs no journal and no syncs of its own:
    // an unfinished copy is thrown away, and the finished one is synced once before it is renamed.
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(file.temporaryPath()).constData(), &copy,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sql::exec(copy, "PRAGMA journal_mode=OFF;");
        sql::exec(copy, "PRAGMA synchronous=OFF;");
        rc = copyPagesTo(copy);
    }
    if (rc == SQLITE_OK || rc == SQLITE_DONE)
        rc = makeStandalone(copy);
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        result.error = QStringLiteral("Could not copy the archive: %1").arg(sqliteError(copy, rc));
        sqlite3_close_v2(copy);
        return result; // `file` removes the temporary copy
    }
    if (sqlite3_close(copy) != SQLITE_OK) {
        result.error = QStringLiteral("Could not copy the archive: %1").arg(sqliteError(copy, sqlite3_errcode(copy)));
        sqlite3_close_v2(copy);
        return result;
    }
    if (!file.commit()) {
        if (file.refusal() != OwnFile::none)
            return refused();
        result.error = QStringLiteral("Could not save %1: %2").arg(destination, file.errorString());
        return result;
    }
    result.ok = true;
    return result;
}

int CofraStore::copyPagesTo(sqlite3* copy)
{
    sqlite3_backup* b = nullptr;
    {
        std::lock_guard lock(m_mutex);
        b = sqlite3_backup_init(copy, "main", m_db, "main");
    }
    if (!b)
        return sqlite3_errcode(copy);
    // One step at a time under the store's lock, so a capture waits at most one step.
    // Between steps the archive's own connection may write: SQLite then updates the
    // pages already copied, and the finished copy is the archive as of its last step.
    // A writer on another connection makes SQLite start over; when that keeps
    // happening the rest is copied in one step, which no writer can interrupt.
    int rc = SQLITE_OK;
    int pages = kBackupPagesPerStep;
    int steps = 0;
    int budget = -1;
    int busyWaits = 0;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            rc = sqlite3_backup_step(b, pages);
            if (budget < 0)
                budget = 4 * (sqlite3_backup_pagecount(b) / kBackupPagesPerStep + 1) + 16;
        }
        if (rc == SQLITE_OK) {
            if (++steps > budget)
                pages = -1;
            continue;
        }
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++busyWaits <= 500) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        break;
    }
    std::lock_guard lock(m_mutex);
    const int finish = sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE)
        rc = finish;
    return rc;
}

std::optional<double> CofraStore::newestSystemRecordTime(double notAfter)
{
    std::lock_guard lock(m_mutex);
    Statement st(m_db, "SELECT MAX(timestamp) FROM notifications WHERE system_note_id IS NOT NULL AND timestamp <= ?");
    st.bind(1, notAfter);
    if (st.step() != SQLITE_ROW || st.isNull(0))
        return std::nullopt;
    return st.real(0);
}

namespace {

QJsonArray idArray(const QSet<qint64>& ids)
{
    QJsonArray array;
    for (qint64 id : ids)
        array.append(QJsonValue(id));
    return array;
}

// An id cursor's two keys, written together.
void putIdCursor(QJsonObject& values, const settings::Key<qint64>& idKey, const settings::Key<QString>& keyKey,
    const IdCursor& cursor)
{
    values.insert(idKey.name, QJsonValue(cursor.id));
    values.insert(keyKey.name, cursor.key);
}

} // namespace

IdCursor CofraStore::usernotedRecCursor()
{
    const qint64 stored = settings::read(m_defaults, settings::lastSeenUsernotedRecId);
    if (stored > 0)
        return { stored, settings::read(m_defaults, settings::lastSeenUsernotedRecKey) };
    return {};
}

IdCursor CofraStore::systemNoteCursor()
{
    // No fallback to the archive's highest note id, which may be a record id of the usernoted
    // database: every legacy note below it would be passed over.
    const qint64 stored = settings::read(m_defaults, settings::lastSeenSystemNoteId);
    if (stored > 0)
        return { stored, settings::read(m_defaults, settings::lastSeenSystemNoteKey) };
    return {};
}

QSet<qint64> CofraStore::lastSeenUsernotedRecIds() const
{
    const QList<qint64> ids = settings::read(m_defaults, settings::lastSeenUsernotedRecIds);
    return QSet<qint64>(ids.begin(), ids.end());
}

void CofraStore::saveUsernotedCursors(const QSet<qint64>& recIds, double timestamp, const IdCursor& rec, double now)
{
    QJsonObject values;
    const double stored = settings::read(m_defaults, settings::lastSeenUsernotedTimestamp);
    if (stored <= timestamp || stored > now) {
        values.insert(settings::lastSeenUsernotedRecIds.name, idArray(recIds));
        values.insert(settings::lastSeenUsernotedTimestamp.name, timestamp);
    }
    if (rec.id > settings::read(m_defaults, settings::lastSeenUsernotedRecId))
        putIdCursor(values, settings::lastSeenUsernotedRecId, settings::lastSeenUsernotedRecKey, rec);
    if (!values.isEmpty())
        m_defaults.setValues(values);
}

void CofraStore::saveSystemNoteCursor(const IdCursor& note)
{
    if (note.id <= settings::read(m_defaults, settings::lastSeenSystemNoteId))
        return;
    QJsonObject values;
    putIdCursor(values, settings::lastSeenSystemNoteId, settings::lastSeenSystemNoteKey, note);
    m_defaults.setValues(values);
}

void CofraStore::replaceUsernotedCursors(const QSet<qint64>& recIds, double timestamp, const IdCursor& rec)
{
    QJsonObject values;
    values.insert(settings::lastSeenUsernotedRecIds.name, idArray(recIds));
    values.insert(settings::lastSeenUsernotedTimestamp.name, timestamp);
    putIdCursor(values, settings::lastSeenUsernotedRecId, settings::lastSeenUsernotedRecKey, rec);
    m_defaults.setValues(values);
}

void CofraStore::replaceSystemNoteCursor(const IdCursor& note)
{
    QJsonObject values;
    putIdCursor(values, settings::lastSeenSystemNoteId, settings::lastSeenSystemNoteKey, note);
    m_defaults.setValues(values);
}

} // namespace bc
