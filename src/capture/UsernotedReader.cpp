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
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>
#include <sqlite3.h>

namespace bc {

namespace {

using Node = PropertyList::Node;

// In the two statements that read records, column 2 is the blob only when it is a blob that a
// property list may be (at most the bound, the last parameter) and the row's id is an integer:
// a larger blob is never fetched (its length is read without reading it), and its row reads as
// one without a blob.
//
// Not yet seen and dated before the time cursor's overlap (from ?2 to ?3): ids above ?1. The
// date terms are kept off the date index, so that the ids lead.
constexpr const char* kSelectUnseen =
    "SELECT rec_id, app_id, CASE WHEN typeof(rec_id) = 'integer' AND typeof(data) = 'blob' AND length(data) <= ?4"
    " THEN data END, delivered_date FROM record"
    " WHERE rec_id > ?1 AND typeof(rec_id) = 'integer' AND +delivered_date >= ?2 AND +delivered_date <= ?3"
    " ORDER BY rec_id ASC";
// Delivered after ?1, finite numbers only (?2 is infinity): text and blobs sort above every
// number and would otherwise be read again at every poll.
constexpr const char* kSelectRecent =
    "SELECT rec_id, app_id, CASE WHEN typeof(rec_id) = 'integer' AND typeof(data) = 'blob' AND length(data) <= ?3"
    " THEN data END, delivered_date FROM record"
    " WHERE delivered_date > ?1 AND delivered_date < ?2 ORDER BY delivered_date ASC";
// Above the id cursor ?1, with a date that is no finite number (?2, ?3: minus and plus infinity;
// text and blobs sort above every number). The date index finds these few rows, wherever the
// cursor stands.
constexpr const char* kSelectUndated =
    "SELECT rec_id FROM record WHERE +rec_id > ?1 AND typeof(rec_id) = 'integer'"
    " AND (delivered_date IS NULL OR delivered_date <= ?2 OR delivered_date >= ?3) ORDER BY +rec_id ASC";
// Fewer rows than this are decoded on the calling thread alone.
constexpr std::size_t kParallelThreshold = 64;
constexpr const char* kSelectApp = "SELECT identifier FROM app WHERE app_id = ? LIMIT 1";
constexpr const char* kCountRecords = "SELECT COUNT(*) FROM record";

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

bool UsernotedReader::read(const QString& path, const UsernotedCursor& from, double now, double unseenSince,
    KeyedArchive::Screening screening, const DisplayName& displayName, const PageHandler& onPage, int pageRows,
    Report* report)
{
    ReadOnlyDatabase db(path);
    if (!db.isOpen())
        return false;
    // Every statement of the read sees the same state of the database.
    sql::exec(db.handle(), "BEGIN");
    UsernotedCursor cursor = from.notAfter(now);
    Report ownReport;
    Report& learned = report ? *report : ownReport;
    if (cursor.recId > 0) {
        learned.highestRecId = db.highestInteger("record", "rec_id");
        if (learned.highestRecId && cursor.recId > *learned.highestRecId) {
            learned.recIdBeyond = true;
            cursor.recId = 0;
        }
    }
    const double since = cursor.timestamp;
    const double overlap = since > 0 ? since - 2.0 : 0.0;
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const auto boundBlob = static_cast<sqlite3_int64>(PropertyList::kMaxBytes);

    sql::Statement recent(db.handle(), kSelectRecent);
    if (!recent.ok())
        return true;
    recent.bind(1, overlap);
    recent.bind(2, kInfinity);
    recent.bindInt64(3, boundBlob);
    // Without a record-id cursor there is nothing to tell unseen records by.
    std::optional<sql::Statement> unseen;
    if (cursor.recId > 0 && unseenSince <= overlap) {
        unseen.emplace(db.handle(), kSelectUnseen);
        unseen->bindInt64(1, cursor.recId);
        unseen->bind(2, unseenSince);
        unseen->bind(3, overlap);
        unseen->bindInt64(4, boundBlob);
    }
    sql::Statement undated(db.handle(), kSelectUndated);
    undated.bindInt64(1, cursor.recId);
    undated.bind(2, -kInfinity);
    undated.bind(3, kInfinity);

    // Storing a page costs about as much as reading and decoding one: the rows are read, and
    // their blobs decoded (on several threads), on a thread of their own that hands the pages
    // over in order while the caller takes the ones before. The connection is used there alone.
    HandOff<QList<Row>> pages(2);
    BackgroundPool::Thread reader([&] {
        BackgroundPool::lowerCurrentThreadPriority();
        if (report) {
            sql::Statement count(db.handle(), kCountRecords);
            if (count.step() == SQLITE_ROW)
                report->recordCount = count.int64(0);
        }
        AppLookup apps(db.handle());
        const QTimeZone zone = QTimeZone::systemTimeZone();
        // One name per app and read: the running apps do not change in the middle of a read.
        QHash<QString, QString> names;
        struct Pending {
            qint64 recId;
            qint64 appId;
            double delivered;
            QByteArray blob;
            Row::Fault fault;
            std::pair<QString, QString> texts;
        };
        std::vector<Pending> pending;
        pending.reserve(static_cast<std::size_t>(pageRows));
        const auto decode = [screening](Pending& row) {
            BackgroundPool::lowerCurrentThreadPriority();
            if (!row.blob.isEmpty())
                row.texts = decodeBlob(row.blob, screening);
            row.blob = QByteArray();
        };
        // Decodes the rows read and hands them over as one page; false when the caller stopped.
        const auto handOver = [&] {
            if (pending.size() >= kParallelThreshold)
                QtConcurrent::blockingMap(&BackgroundPool::pool(), pending, decode);
            else
                std::for_each(pending.begin(), pending.end(), decode);
            QList<Row> page;
            page.reserve(static_cast<qsizetype>(pending.size()));
            for (Pending& row : pending) {
                Row out { row.recId, row.delivered, std::nullopt, row.fault };
                auto& [title, body] = row.texts;
                if (!title.isEmpty() || !body.isEmpty()) {
                    CapturedNotification n;
                    n.noteId = row.recId;
                    n.appBundleId = apps.identifier(row.appId);
                    auto name = names.constFind(n.appBundleId);
                    if (name == names.constEnd())
                        name = names.insert(n.appBundleId, displayName ? displayName(n.appBundleId) : lastPiece(n.appBundleId));
                    n.appName = *name;
                    n.title = std::move(title);
                    n.body = std::move(body);
                    n.timestamp = time2001::toDateTime(row.delivered, zone);
                    out.record = std::move(n);
                }
                page.append(std::move(out));
            }
            pending.clear();
            return pages.push(std::move(page));
        };
        // Adds a row; false when the caller stopped.
        const auto add = [&](Pending row) {
            pending.push_back(std::move(row));
            return pending.size() < static_cast<std::size_t>(pageRows) || handOver();
        };
        const auto readRows = [&](sql::Statement& st) {
            while (st.step() == SQLITE_ROW) {
                const double delivered = st.real(3); // a finite number: the statements see to it
                if (sqlite3_column_type(st.get(), 0) != SQLITE_INTEGER) {
                    // Nothing tells this row from one processed before but its date: it is new
                    // only after the cursor's time, and not yet passed when dated ahead of now.
                    if (delivered > since && delivered <= now
                        && !add(Pending { 0, 0, delivered, {}, Row::Fault::Id, {} }))
                        return false;
                    continue;
                }
                const qint64 recId = st.int64(0);
                if (delivered == since && cursor.recIds.contains(recId))
                    continue;
                // Read before: in the overlap below the cursor, dated after now and taken
                // already, or passed by a cursor that was taken back.
                if ((delivered < since || delivered > now || delivered <= cursor.passedUntil) && recId <= cursor.recId)
                    continue;
                if (!add(Pending { recId, st.int64(1), delivered, st.blob(2), Row::Fault::None, {} }))
                    return false;
            }
            return true;
        };
        bool going = (!unseen || readRows(*unseen)) && readRows(recent);
        while (going && undated.step() == SQLITE_ROW)
            going = add(Pending { undated.int64(0), 0, 0, {}, Row::Fault::Date, {} });
        if (going && !pending.empty())
            handOver();
        pages.close();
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
    result.opened = read(path, from, now, unseenSince, screening, displayName, [&](QList<Row>& page) {
        for (Row& row : page)
            if (row.record)
                result.records.append(std::move(*row.record));
        return true;
    });
    return result;
}

} // namespace bc
