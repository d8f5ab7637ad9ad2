#include "store/CofraStore.h"

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Shared.h"
#include "platform/Time2001.h"
#include "platform/UserDefaults.h"
#include "store/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <sqlite3.h>

namespace bc {

using sql::Statement;

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS notifications (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    system_note_id INTEGER UNIQUE,\n"
    "    bundle_id TEXT,\n"
    "    app_name TEXT,\n"
    "    title TEXT,\n"
    "    body TEXT,\n"
    "    timestamp REAL,\n"
    "    captured_at REAL DEFAULT (strftime('%s','now')),\n"
    "    pinned INTEGER NOT NULL DEFAULT 0\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS idx_timestamp ON notifications(timestamp DESC);\n"
    "CREATE INDEX IF NOT EXISTS idx_bundle ON notifications(bundle_id);";

// Lets the page fetch read the newest rows, pinned first, straight from an index instead of
// sorting the whole table. Created after the pin-flag migration, which it needs.
constexpr const char* kPinnedIndex =
    "CREATE INDEX IF NOT EXISTS idx_pinned_timestamp ON notifications(pinned DESC, timestamp DESC);";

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

constexpr const char* kOneTimeCodeKeywords[] = {
    "otp", "2fa", "two-factor", "two factor", "verification code", "verify", "your code", "codice",
    "codice monouso", "bestätigungscode", "einmalpasswort", "code de vérification",
    "code de verification", "passcode", "authenticate", "one-time", "einmalig",
};

std::string buildOneTimeCodeStatement()
{
    std::string s = "DELETE FROM notifications\nWHERE timestamp < ?\nAND (";
    s += "title GLOB '*[0-9][0-9][0-9][0-9]*' OR body GLOB '*[0-9][0-9][0-9][0-9]*'";
    for (const char* k : kOneTimeCodeKeywords) {
        s += " OR LOWER(title) LIKE '%";
        s += k;
        s += "%' OR LOWER(body)  LIKE '%";
        s += k;
        s += "%'";
    }
    s += ");";
    return s;
}

CapturedNotification rowToNotification(const Statement& st)
{
    CapturedNotification n;
    n.dbId = st.int32(0);
    // A stored row keeps one id across reads, so focus and selection follow it when the page
    // is read again. Name-based (version 5) over a namespace of our own.
    if (n.dbId > 0) {
        static const QUuid rowNamespace(QStringLiteral("{6f3b2c1e-8d4a-5b7e-9c2f-1a0e4d6b8c3f}"));
        n.id = QUuid::createUuidV5(rowNamespace, QByteArray::number(n.dbId));
    }
    n.noteId = st.isNull(1) ? 0 : st.int32(1);
    n.appBundleId = st.text(2);
    n.appName = st.text(3);
    n.title = st.text(4);
    n.body = st.text(5);
    n.timestamp = time2001::toDateTime(st.isNull(6) ? 0.0 : st.real(6));
    n.pinned = st.int64(7) != 0;
    return n;
}

} // namespace

CofraStore::CofraStore(QString dbPath, UserDefaults& defaults, Clock& clock)
    : m_dbPath(std::move(dbPath)), m_defaults(defaults), m_clock(clock)
{
    QDir().mkpath(QFileInfo(m_dbPath).absolutePath());
    open();
    createSchema();
}

CofraStore::~CofraStore()
{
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

const char* CofraStore::oneTimeCodeStatement()
{
    static const std::string statement = buildOneTimeCodeStatement();
    return statement.c_str();
}

void CofraStore::open()
{
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(m_dbPath);
    const int rc = sqlite3_open_v2(path.constData(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed opening leaves the store empty: every operation returns its empty result.
        sqlite3_close_v2(db);
        return;
    }
    m_db = db;
    // Another connection (a backup, a checkpoint, a second copy of the program) may hold a lock
    // for a moment: wait for it rather than lose the write.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    sql::exec(m_db, "PRAGMA journal_mode=WAL;");
    // With the write-ahead log, NORMAL keeps the file consistent through any crash and syncs at
    // checkpoints instead of at every commit: a live capture then costs no disk flush. Only a
    // power loss can take back the last few captures.
    sql::exec(m_db, "PRAGMA synchronous=NORMAL;");
    QFile::setPermissions(m_dbPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void CofraStore::createSchema()
{
    if (!m_db)
        return;
    sql::exec(m_db, kSchema);
    sql::exec(m_db, "PRAGMA optimize;");
    bool hasPinned = false;
    {
        Statement info(m_db, "PRAGMA table_info(notifications);");
        while (info.step() == SQLITE_ROW) {
            if (info.isNull(1))
                continue;
            if (info.text(1) == QLatin1String("pinned")) {
                hasPinned = true;
                break;
            }
        }
    }
    if (!hasPinned)
        sql::exec(m_db, "ALTER TABLE notifications ADD COLUMN pinned INTEGER NOT NULL DEFAULT 0;");
    sql::exec(m_db, kPinnedIndex);
}

bool CofraStore::insert(const CapturedNotification& n)
{
    const QStringList excluded = m_defaults.stringArray(QStringLiteral("excludedBundleIds")).value_or(QStringList());
    if (excluded.contains(n.appBundleId))
        return false;
    std::lock_guard lock(m_mutex);
    if (!m_db)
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
    Statement ins(m_db,
        "INSERT INTO notifications (system_note_id, bundle_id, app_name, title, body, timestamp)\n"
        "VALUES (NULL, ?, ?, ?, ?, ?);");
    if (!ins.ok())
        return false;
    ins.bind(1, n.appBundleId);
    ins.bind(2, n.appName);
    ins.bind(3, n.title);
    ins.bind(4, n.body);
    ins.bind(5, ts);
    return ins.step() == SQLITE_DONE;
}

namespace {

constexpr const char* kInsertSystem =
    "INSERT OR IGNORE INTO notifications\n"
    "    (system_note_id, bundle_id, app_name, title, body, timestamp)\n"
    "VALUES (?, ?, ?, ?, ?, ?);";

// Steps the system insert once for n; whether a row was added, nullopt when the step failed.
std::optional<bool> stepSystemInsert(sqlite3* db, Statement& ins, const CapturedNotification& n)
{
    ins.bindInt(1, static_cast<int>(n.noteId));
    ins.bind(2, n.appBundleId);
    ins.bind(3, n.appName);
    ins.bind(4, n.title);
    ins.bind(5, n.body);
    ins.bind(6, time2001::fromDateTime(n.timestamp));
    const int rc = ins.step();
    sqlite3_reset(ins.get());
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return sqlite3_changes(db) > 0;
}

} // namespace

bool CofraStore::insertSystem(const CapturedNotification& n)
{
    std::lock_guard lock(m_mutex);
    Statement ins(m_db, kInsertSystem);
    if (!ins.ok())
        return false;
    return stepSystemInsert(m_db, ins, n).value_or(false);
}

std::optional<QList<bool>> CofraStore::insertSystemBatch(const QList<CapturedNotification>& records)
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return std::nullopt;
    if (records.isEmpty())
        return QList<bool>();
    // IMMEDIATE takes the write lock now, waiting out another writer within the busy timeout.
    if (sql::exec(m_db, "BEGIN IMMEDIATE;") != SQLITE_OK)
        return std::nullopt;
    const auto rollback = [this] {
        if (!sqlite3_get_autocommit(m_db))
            sql::exec(m_db, "ROLLBACK;");
        return std::nullopt;
    };
    QList<bool> added;
    added.reserve(records.size());
    {
        Statement ins(m_db, kInsertSystem);
        if (!ins.ok())
            return rollback();
        for (const CapturedNotification& n : records) {
            const std::optional<bool> rowAdded = stepSystemInsert(m_db, ins, n);
            if (!rowAdded)
                return rollback();
            added.append(*rowAdded);
        }
    }
    if (sql::exec(m_db, "COMMIT;") != SQLITE_OK)
        return rollback();
    return added;
}

QList<CapturedNotification> CofraStore::fetch(int limit)
{
    QList<CapturedNotification> out;
    std::lock_guard lock(m_mutex);
    Statement st(m_db, kFetch);
    if (!st.ok())
        return out;
    st.bindInt(1, limit);
    while (st.step() == SQLITE_ROW)
        out.append(rowToNotification(st));
    return out;
}

int CofraStore::count()
{
    std::lock_guard lock(m_mutex);
    Statement st(m_db, "SELECT COUNT(*) FROM notifications");
    return st.step() == SQLITE_ROW ? st.int32(0) : 0;
}

void CofraStore::togglePin(int id)
{
    std::lock_guard lock(m_mutex);
    const std::string s = "UPDATE notifications SET pinned = CASE WHEN pinned=1 THEN 0 ELSE 1 END WHERE id = "
        + std::to_string(id) + ";";
    sql::exec(m_db, s.c_str());
}

void CofraStore::deleteById(int id)
{
    std::lock_guard lock(m_mutex);
    Statement st(m_db, "DELETE FROM notifications WHERE id = ?");
    st.bindInt(1, id);
    st.step();
}

void CofraStore::deleteApp(const QString& appName)
{
    std::lock_guard lock(m_mutex);
    Statement st(m_db, "DELETE FROM notifications WHERE app_name = ?");
    st.bind(1, appName);
    st.step();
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
    Statement st(m_db, "DELETE FROM notifications WHERE timestamp >= ? AND timestamp < ?;");
    st.bind(1, bounds->first);
    st.bind(2, bounds->second);
    st.step();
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
    sql::exec(m_db, "DELETE FROM notifications");
}

int CofraStore::deleteOlderThan(long long days)
{
    std::lock_guard lock(m_mutex);
    Statement st(m_db, "DELETE FROM notifications WHERE timestamp < ?");
    if (!st.ok())
        return 0;
    st.bind(1, time2001::cutoffBefore(m_clock.now2001(), days, 86400.0));
    if (st.step() != SQLITE_DONE)
        return 0;
    return sqlite3_changes(m_db);
}

QList<AppEntry> CofraStore::distinctApps()
{
    QList<AppEntry> out;
    std::lock_guard lock(m_mutex);
    Statement st(m_db,
        "SELECT DISTINCT bundle_id, app_name\n"
        "FROM notifications\n"
        "WHERE bundle_id IS NOT NULL AND bundle_id != ''\n"
        "ORDER BY app_name COLLATE NOCASE ASC;");
    while (st.step() == SQLITE_ROW)
        out.append({ st.text(0), st.text(1) });
    return out;
}

int CofraStore::deleteOneTimeCodes(long long olderThanHours)
{
    if (olderThanHours < 1)
        return 0;
    std::lock_guard lock(m_mutex);
    Statement st(m_db, oneTimeCodeStatement());
    if (!st.ok())
        return 0;
    st.bind(1, time2001::cutoffBefore(m_clock.now2001(), olderThanHours, 3600.0));
    if (st.step() != SQLITE_DONE)
        return 0;
    return sqlite3_changes(m_db);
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
    const QFileInfo info(m_dbPath);
    if (info.isFile())
        s.fileSizeBytes = info.size();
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
    sql::exec(m_db, "PRAGMA wal_checkpoint(FULL);");
}

int CofraStore::maxSystemNoteId()
{
    std::lock_guard lock(m_mutex);
    Statement st(m_db, "SELECT MAX(system_note_id) FROM notifications");
    return st.step() == SQLITE_ROW ? st.int32(0) : 0;
}

int CofraStore::lastSeenUsernotedRecId()
{
    const qint64 stored = m_defaults.integer(QStringLiteral("lastSeenUsernotedRecId"));
    return stored > 0 ? static_cast<int>(stored) : maxSystemNoteId();
}

int CofraStore::lastSeenSystemNoteId()
{
    const qint64 stored = m_defaults.integer(QStringLiteral("lastSeenSystemNoteId"));
    return stored > 0 ? static_cast<int>(stored) : maxSystemNoteId();
}

QSet<qint64> CofraStore::lastSeenUsernotedRecIds() const
{
    const auto ids = m_defaults.integerArray(QStringLiteral("lastSeenUsernotedRecIds"));
    if (!ids)
        return {};
    return QSet<qint64>(ids->begin(), ids->end());
}

void CofraStore::saveUsernotedCursors(const QSet<qint64>& recIds, double timestamp, qint64 recId, double now)
{
    QJsonObject values;
    const double stored = m_defaults.doubleValue(QStringLiteral("lastSeenUsernotedTimestamp"));
    if (stored <= timestamp || stored > now) {
        QJsonArray ids;
        for (qint64 id : recIds)
            ids.append(QJsonValue(id));
        values.insert(QStringLiteral("lastSeenUsernotedRecIds"), ids);
        values.insert(QStringLiteral("lastSeenUsernotedTimestamp"), timestamp);
    }
    if (recId > m_defaults.integer(QStringLiteral("lastSeenUsernotedRecId")))
        values.insert(QStringLiteral("lastSeenUsernotedRecId"), QJsonValue(recId));
    if (!values.isEmpty())
        m_defaults.setValues(values);
}

void CofraStore::saveUsernotedCursor(const QSet<qint64>& recIds, double timestamp)
{
    const double stored = m_defaults.doubleValue(QStringLiteral("lastSeenUsernotedTimestamp"));
    if (!(stored <= timestamp))
        return;
    m_defaults.setIntegerArray(QStringLiteral("lastSeenUsernotedRecIds"), QList<qint64>(recIds.begin(), recIds.end()));
    m_defaults.setDouble(QStringLiteral("lastSeenUsernotedTimestamp"), timestamp);
}

void CofraStore::saveLastSeenUsernotedRecId(qint64 recId)
{
    if (recId > m_defaults.integer(QStringLiteral("lastSeenUsernotedRecId")))
        m_defaults.setInteger(QStringLiteral("lastSeenUsernotedRecId"), recId);
}

void CofraStore::saveLastSeenSystemNoteId(qint64 noteId)
{
    if (noteId > m_defaults.integer(QStringLiteral("lastSeenSystemNoteId")))
        m_defaults.setInteger(QStringLiteral("lastSeenSystemNoteId"), noteId);
}

} // namespace bc
