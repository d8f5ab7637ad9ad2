#include "capture/UsernotedReader.h"

#include "capture/ReadOnlyDatabase.h"
#include "platform/BackgroundPool.h"
#include "platform/PropertyList.h"
#include "platform/Time2001.h"
#include "store/Sqlite.h"

#include <QHash>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>
#include <sqlite3.h>

namespace bc {

namespace {

using Node = PropertyList::Node;

// In the two statements that read records, column 2 is the blob only when it is a blob that a
// property list may be (at most the bound, the last parameter) and the row's id is an integer:
// a larger blob is never fetched (its length is read without reading it), and its row reads as
// one without a blob. Column 4 is the record's uuid (see ReadOnlyDatabase::TableShape).
//
// Not yet seen and dated before the time cursor's overlap (from ?2 to ?3): ids above ?1. The
// date terms are kept off the date index, so that the ids lead.
constexpr const char* kSelectUnseen =
    "SELECT rec_id, app_id, CASE WHEN typeof(rec_id) = 'integer' AND typeof(data) = 'blob' AND length(data) <= ?4"
    " THEN data END, delivered_date, {uuid} FROM record"
    " WHERE rec_id > ?1 AND typeof(rec_id) = 'integer' AND +delivered_date >= ?2 AND +delivered_date <= ?3"
    " ORDER BY rec_id ASC";
// Delivered after ?1, finite numbers only (?2 is infinity): text and blobs sort above every
// number and would otherwise be read again at every poll.
constexpr const char* kSelectRecent =
    "SELECT rec_id, app_id, CASE WHEN typeof(rec_id) = 'integer' AND typeof(data) = 'blob' AND length(data) <= ?3"
    " THEN data END, delivered_date, {uuid} FROM record"
    " WHERE delivered_date > ?1 AND delivered_date < ?2 ORDER BY delivered_date ASC";
// Above the id cursor ?1, with a date that is no finite number (?2, ?3: minus and plus infinity;
// text and blobs sort above every number). The date index finds these few rows, wherever the
// cursor stands.
constexpr const char* kSelectUndated =
    "SELECT rec_id, {uuid} FROM record WHERE +rec_id > ?1 AND typeof(rec_id) = 'integer'"
    " AND (delivered_date IS NULL OR delivered_date <= ?2 OR delivered_date >= ?3) ORDER BY +rec_id ASC";
// Fewer rows than this are decoded on the calling thread alone.
constexpr std::size_t kParallelThreshold = 64;
constexpr const char* kSelectApp = "SELECT identifier FROM app WHERE app_id = ? LIMIT 1";
constexpr const char* kCountRecords = "SELECT COUNT(*) FROM record";
// The record at a record-id cursor, with the date of the cursor's key (?2), or with a date that is
// no finite number (?2, ?3: minus and plus infinity), and its uuid. "+rec_id": the date index finds
// it, and holds the id beside the date; the uuid comes from the start of its row, ahead of the
// blob, so that a large blob is never read. Then any record of that id, read by its id without
// its columns.
constexpr const char* kSelectDatedAtId =
    "SELECT {uuid} FROM record WHERE +rec_id = ?1 AND typeof(rec_id) = 'integer' AND delivered_date = ?2";
constexpr const char* kSelectUndatedAtId =
    "SELECT {uuid} FROM record WHERE +rec_id = ?1 AND typeof(rec_id) = 'integer'"
    " AND (delivered_date IS NULL OR delivered_date <= ?2 OR delivered_date >= ?3)";
constexpr const char* kSelectAnyAtId = "SELECT 1 FROM record WHERE rec_id = ?1 AND typeof(rec_id) = 'integer'";

// Within one read every lookup sees the snapshot of the open record statement, so one prepared
// statement and the answers it gave serve the whole read.
class AppLookup {
public:
    explicit AppLookup(sqlite3* db) : m_statement(db, kSelectApp) {}

    QString identifier(qint64 appId)
    {
        if (const auto it = m_cache.constFind(appId); it != m_cache.constEnd())
            return *it;
        QString result = UsernotedReader::unresolvedIdentifier(appId);
        if (m_statement.ok()) {
            sqlite3_reset(m_statement.get());
            m_statement.bindInt64(1, appId);
            if (m_statement.step() == SQLITE_ROW && !m_statement.isNull(0))
                result = m_statement.text(0);
        }
        m_cache.insert(appId, result);
        return result;
    }

private:
    sql::Statement m_statement;
    QHash<qint64, QString> m_cache;
};

// Pages between the thread that reads them and the one that takes them: at most `capacity` wait.
template <typename T>
class HandOff {
public:
    explicit HandOff(std::size_t capacity) : m_capacity(capacity) {}

    // Waits while the queue is full; false once the taker has stopped.
    bool push(T item)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stopped || m_items.size() < m_capacity; });
        if (m_stopped)
            return false;
        m_items.push_back(std::move(item));
        m_changed.notify_all();
        return true;
    }
    // Waits for the next item; nullopt once the reader has closed and nothing is left.
    std::optional<T> pop()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_closed || !m_items.empty(); });
        if (m_items.empty())
            return std::nullopt;
        T item = std::move(m_items.front());
        m_items.pop_front();
        m_changed.notify_all();
        return item;
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_items.clear();
        m_changed.notify_all();
    }

private:
    const std::size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<T> m_items;
    bool m_closed = false;
    bool m_stopped = false;
};

} // namespace

QString UsernotedReader::unresolvedIdentifier(qint64 appId)
{
    return QStringLiteral("app_id_") + QString::number(appId);
}

QString UsernotedReader::lastPiece(const QString& bundleId)
{
    const QStringList pieces = bundleId.split(u'.', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? bundleId : pieces.last();
}

QString UsernotedReader::lookupAppIdentifier(sqlite3* db, qint64 appId) { return AppLookup(db).identifier(appId); }

std::pair<QString, QString> UsernotedReader::decodeBlob(const QByteArray& blob, KeyedArchive::Screening screening)
{
    const auto plist = PropertyList::parse(blob);
    if (!plist || !plist->root().isDictionary())
        return {};
    const Node top = plist->root();
    const Node req = top.value("req");
    if (req.isDictionary()) {
        const QString titl = req.value("titl").string();
        const QString body = req.value("body").string();
        const QString subt = req.value("subt").string();
        const QString title = titl.isEmpty() ? subt : titl;
        const QString text = body.isEmpty() ? subt : body;
        if (!title.isEmpty() || !text.isEmpty())
            return { title, text };
    }
    const QString topTitle = top.value("titl").string();
    const QString topSubtitle = top.value("subt").string();
    const QString candidate = req.isData() ? KeyedArchive::longestArchivedString(req.data(), screening) : QString();
    return { topTitle.isEmpty() ? topSubtitle : topTitle, candidate.isEmpty() ? topSubtitle : candidate };
}

namespace {

using Row = UsernotedReader::Row;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

using Shape = ReadOnlyDatabase::TableShape;

QString errorOf(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

// What the database holds at a record-id cursor; nullopt when a lookup failed (a lock, a damaged
// page). The record's date is looked for in the date index, beside its id, and never read from its
// row: after a large blob SQLite would read every page of the blob to reach it, at every poll.
std::optional<RecordKey::Found> recordAtCursor(sqlite3* db, const Shape& shape, qint64 recId, const QString& key)
{
    if (key.isEmpty())
        return RecordKey::Found::unkeyed;
    const std::optional<double> delivered = RecordKey::deliveredOf(key);
    sql::Statement atId(db, shape.withUuid(delivered ? kSelectDatedAtId : kSelectUndatedAtId).constData());
    atId.bindInt64(1, recId);
    if (delivered) {
        atId.bind(2, *delivered);
    } else {
        atId.bind(2, -kInfinity);
        atId.bind(3, kInfinity);
    }
    const int rc = atId.step();
    if (rc == SQLITE_ROW) {
        const QByteArray uuid = atId.blob(0);
        return RecordKey::compare(key, delivered ? RecordKey::delivered(*delivered, uuid) : RecordKey::withoutDate(uuid));
    }
    if (rc != SQLITE_DONE)
        return std::nullopt;
    sql::Statement any(db, kSelectAnyAtId);
    any.bindInt64(1, recId);
    switch (any.step()) {
    case SQLITE_ROW:
        return RecordKey::Found::other;
    case SQLITE_DONE:
        return RecordKey::Found::none;
    default:
        return std::nullopt;
    }
}

// The cursor a read goes by: `from` with its time no later than now, when the database holds the
// record its id names; else the cursor of a read without cursors, from `unseenSince`, or from the
// cursor's time where that lies earlier: a read from the start never reads less than the cursors
// would have. `learned` says which. nullopt when the check could not be made: that says nothing of
// which database this is, and the read does not go on from a cursor it could not check.
std::optional<UsernotedCursor> checkedCursor(sqlite3* db, const Shape& shape, const UsernotedCursor& from, double now,
    double unseenSince, RecordKey::Check check, UsernotedReader::Report& learned)
{
    UsernotedCursor cursor = from.notAfter(now);
    if (cursor.recId > 0 && check == RecordKey::Check::cursor) {
        learned.cursorCheck = recordAtCursor(db, shape, cursor.recId, cursor.recKey);
        if (!learned.cursorCheck) {
            learned.notStarted = QStringLiteral("the record at the record-id cursor could not be checked (%1)").arg(errorOf(db));
            return std::nullopt;
        }
        if (learned.readFromTheStart()) {
            const double start = std::min(cursor.timestamp, std::isfinite(unseenSince) ? unseenSince : 0.0);
            cursor = UsernotedCursor { start, {}, 0, {}, 0 };
        }
    }
    learned.startedFrom = cursor;
    return cursor;
}

// The three statements of a read, prepared and bound for its cursor.
struct ReadStatements {
    ReadStatements(sqlite3* db, const Shape& shape, const UsernotedCursor& cursor, double unseenSince)
        : recent(db, shape.withUuid(kSelectRecent).constData()), undated(db, shape.withUuid(kSelectUndated).constData())
    {
        const auto boundBlob = static_cast<sqlite3_int64>(PropertyList::kMaxBytes);
        const double overlap = overlapStart(cursor);
        recent.bind(1, overlap);
        recent.bind(2, kInfinity);
        recent.bindInt64(3, boundBlob);
        // Without a record-id cursor there is nothing to tell unseen records by.
        if (cursor.recId > 0 && unseenSince <= overlap) {
            unseen.emplace(db, shape.withUuid(kSelectUnseen).constData());
            unseen->bindInt64(1, cursor.recId);
            unseen->bind(2, unseenSince);
            unseen->bind(3, overlap);
            unseen->bindInt64(4, boundBlob);
        }
        undated.bindInt64(1, cursor.recId);
        undated.bind(2, -kInfinity);
        undated.bind(3, kInfinity);
    }

    bool ok() const { return recent.ok() && undated.ok() && (!unseen || unseen->ok()); }

    // Every read takes in again the two seconds below the time cursor, for records committed late.
    static double overlapStart(const UsernotedCursor& cursor) { return cursor.timestamp > 0 ? cursor.timestamp - 2.0 : 0.0; }

    std::optional<sql::Statement> unseen;
    sql::Statement recent;
    sql::Statement undated;
};

// The rows of one read, on the reader's own thread: read from the statements, decoded a page at a
// time (on several threads) and handed over in order.
class RowReader {
public:
    RowReader(sqlite3* db, const UsernotedCursor& cursor, double now, KeyedArchive::Screening screening,
        const UsernotedReader::DisplayName& displayName, const ReadPaging& paging, HandOff<QList<Row>>& pages)
        : m_db(db)
        , m_apps(db)
        , m_cursor(cursor)
        , m_now(now)
        , m_screening(screening)
        , m_displayName(displayName)
        , m_paging(paging)
        , m_pages(pages)
    {
        m_pending.reserve(static_cast<std::size_t>(std::min(paging.rows, ReadPaging::kRows)));
    }

    // Reads every row, or until the caller stops or a statement fails (the rows read before a
    // failure are handed over); closes the hand-off. SQLite's text for a failure, else empty.
    QString run(ReadStatements& st)
    {
        const bool allRead = (!st.unseen || readRecords(*st.unseen)) && readRecords(st.recent) && readUndated(st.undated);
        if ((allRead || !m_failure.isEmpty()) && !m_pending.empty())
            handOver();
        m_pages.close();
        return m_failure;
    }

private:
    // A row read, before its blob is decoded.
    struct Pending {
        qint64 recId;
        qint64 appId;
        double delivered;
        QByteArray blob;
        QByteArray uuid;
        Row::Fault fault;
        std::pair<QString, QString> texts;
    };

    // Rows of the unseen or the recent statement; false when the read is to end.
    bool readRecords(sql::Statement& st)
    {
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            const double delivered = st.real(3); // a finite number: the statements see to it
            if (sqlite3_column_type(st.get(), 0) != SQLITE_INTEGER) {
                if (isNewUnidentified(delivered) && !add(Pending { 0, 0, delivered, {}, {}, Row::Fault::Id, {} }))
                    return false;
                continue;
            }
            const qint64 recId = st.int64(0);
            if (wasReadBefore(recId, delivered))
                continue;
            if (!add(Pending { recId, st.int64(1), delivered, st.blob(2), st.blob(4), Row::Fault::None, {} }))
                return false;
        }
        return finished(rc);
    }

    // Rows whose date is no finite number.
    bool readUndated(sql::Statement& st)
    {
        int rc;
        while ((rc = st.step()) == SQLITE_ROW)
            if (!add(Pending { st.int64(0), 0, 0, {}, st.blob(1), Row::Fault::Date, {} }))
                return false;
        return finished(rc);
    }

    // Whether a statement went to its end; a failure ends the read and is kept.
    bool finished(int rc)
    {
        if (rc == SQLITE_DONE)
            return true;
        m_failure = errorOf(m_db);
        return false;
    }

    // A row whose id is not an integer has nothing but its date to tell it from one processed
    // before: it is new only after the cursor's time, and not yet passed when dated ahead of now.
    bool isNewUnidentified(double delivered) const { return delivered > m_cursor.timestamp && delivered <= m_now; }

    // Processed by an earlier read: at exactly the cursor's time with its id in the cursor's set;
    // or not above the record-id cursor and in the overlap below the cursor's time, dated after
    // now (taken already), or passed by a cursor that was taken back.
    bool wasReadBefore(qint64 recId, double delivered) const
    {
        if (delivered == m_cursor.timestamp && m_cursor.recIds.contains(recId))
            return true;
        return (delivered < m_cursor.timestamp || delivered > m_now || delivered <= m_cursor.passedUntil)
            && recId <= m_cursor.recId;
    }

    // Adds a row; a full page is handed over. False when the caller stopped.
    bool add(Pending row)
    {
        m_pendingBytes += row.blob.size();
        m_pending.push_back(std::move(row));
        return !m_paging.isFull(static_cast<qsizetype>(m_pending.size()), m_pendingBytes) || handOver();
    }

    // Decodes the rows read and hands them over as one page; false when the caller stopped.
    bool handOver()
    {
        decodeBlobs();
        QList<Row> page;
        page.reserve(static_cast<qsizetype>(m_pending.size()));
        for (Pending& row : m_pending)
            page.append(toRow(row));
        m_pending.clear();
        m_pendingBytes = 0;
        return m_pages.push(std::move(page));
    }

    void decodeBlobs()
    {
        const auto decode = [screening = m_screening](Pending& row) {
            BackgroundPool::lowerCurrentThreadPriority();
            if (!row.blob.isEmpty())
                row.texts = UsernotedReader::decodeBlob(row.blob, screening);
            row.blob = QByteArray();
        };
        if (m_pending.size() >= kParallelThreshold)
            QtConcurrent::blockingMap(&BackgroundPool::pool(), m_pending, decode);
        else
            std::for_each(m_pending.begin(), m_pending.end(), decode);
    }

    // The row to hand over: with a record when its blob gave a title or a body.
    Row toRow(Pending& row)
    {
        Row out { row.recId, row.delivered, std::move(row.uuid), std::nullopt, row.fault };
        auto& [title, body] = row.texts;
        if (title.isEmpty() && body.isEmpty())
            return out;
        CapturedNotification n;
        n.noteId = row.recId;
        n.appBundleId = m_apps.identifier(row.appId);
        n.appName = appName(n.appBundleId);
        n.title = std::move(title);
        n.body = std::move(body);
        n.timestamp = time2001::toDateTime(row.delivered, m_zone);
        out.record = std::move(n);
        return out;
    }

    // One name per app and read: the running apps do not change in the middle of a read.
    QString appName(const QString& bundleId)
    {
        auto name = m_names.constFind(bundleId);
        if (name == m_names.constEnd())
            name = m_names.insert(bundleId, m_displayName ? m_displayName(bundleId) : UsernotedReader::lastPiece(bundleId));
        return *name;
    }

    sqlite3* m_db;
    AppLookup m_apps;
    const UsernotedCursor& m_cursor;
    const double m_now;
    const KeyedArchive::Screening m_screening;
    const UsernotedReader::DisplayName& m_displayName;
    const ReadPaging m_paging;
    HandOff<QList<Row>>& m_pages;
    const QTimeZone m_zone = QTimeZone::systemTimeZone();
    QHash<QString, QString> m_names;
    std::vector<Pending> m_pending;
    qsizetype m_pendingBytes = 0;
    QString m_failure;
};

} // namespace

bool UsernotedReader::read(const QString& path, const UsernotedCursor& from, double now, double unseenSince,
    KeyedArchive::Screening screening, const DisplayName& displayName, const PageHandler& onPage,
    const ReadPaging& paging, Report* report, RecordKey::Check check)
{
    ReadOnlyDatabase db(path);
    if (!db.isOpen())
        return false;
    // Every statement of the read sees the same state of the database.
    sql::exec(db.handle(), "BEGIN");
    Report ownReport;
    Report& learned = report ? *report : ownReport;
    const std::optional<Shape> shape = db.shapeOf("record", "rec_id");
    if (!shape) {
        learned.notStarted = errorOf(db.handle());
        return true;
    }
    const std::optional<UsernotedCursor> checked
        = checkedCursor(db.handle(), *shape, from, now, unseenSince, check, learned);
    if (!checked)
        return true;
    const UsernotedCursor& cursor = *checked;
    ReadStatements statements(db.handle(), *shape, cursor, unseenSince);
    if (!statements.ok()) {
        learned.notStarted = errorOf(db.handle());
        return true;
    }

    // Storing a page costs about as much as reading and decoding one: the rows are read and
    // decoded on a thread of their own, which hands the pages over in order while the caller
    // takes the ones before. The connection is used there alone.
    HandOff<QList<Row>> pages(2);
    BackgroundPool::Thread reader([&] {
        BackgroundPool::lowerCurrentThreadPriority();
        if (report) {
            sql::Statement count(db.handle(), kCountRecords);
            if (count.step() == SQLITE_ROW)
                report->recordCount = count.int64(0);
        }
        learned.failure = RowReader(db.handle(), cursor, now, screening, displayName, paging, pages).run(statements);
    });
    while (std::optional<QList<Row>> page = pages.pop()) {
        if (!onPage(*page)) {
            pages.stop();
            break;
        }
    }
    reader.join();
    return true;
}

UsernotedReader::Result UsernotedReader::read(const QString& path, const UsernotedCursor& from, double now,
    KeyedArchive::Screening screening, const DisplayName& displayName, double unseenSince)
{
    Result result;
    result.opened = read(path, from, now, unseenSince, screening, displayName,
        [&](QList<Row>& page) {
            for (Row& row : page)
                if (row.record)
                    result.records.append(std::move(*row.record));
            return true;
        },
        {}, nullptr, RecordKey::Check::cursor);
    return result;
}

} // namespace bc
