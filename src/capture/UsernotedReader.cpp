#include "capture/UsernotedReader.h"

#include "capture/ReadOnlyDatabase.h"
#include "platform/BackgroundPool.h"
#include "platform/PropertyList.h"
#include "platform/Time2001.h"
#include "store/Sqlite.h"

#include <QHash>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <vector>
#include <QTimeZone>
#include <sqlite3.h>

namespace bc {

namespace {

using Node = PropertyList::Node;

constexpr const char* kSelectRecords =
    "SELECT rec_id, app_id, data, delivered_date FROM record WHERE delivered_date > ? ORDER BY delivered_date ASC";
constexpr std::size_t kChunkSize = 2048;
constexpr std::size_t kParallelThreshold = 64;
constexpr const char* kSelectApp = "SELECT identifier FROM app WHERE app_id = ? LIMIT 1";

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

QString UsernotedReader::lookupAppIdentifier(sqlite3* db, qint64 appId)
{
    sql::Statement st(db, kSelectApp);
    if (!st.ok())
        return unresolvedIdentifier(appId);
    st.bindInt64(1, appId);
    if (st.step() == SQLITE_ROW && !st.isNull(0))
        return st.text(0);
    return unresolvedIdentifier(appId);
}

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

UsernotedReader::Result UsernotedReader::read(const QString& path, double since, const QSet<qint64>& seenAtSince,
    KeyedArchive::Screening screening, const DisplayName& displayName)
{
    Result result;
    result.maxTime = since;
    ReadOnlyDatabase db(path);
    if (!db.isOpen())
        return result;
    result.opened = true;
    sql::Statement st(db.handle(), kSelectRecords);
    if (!st.ok())
        return result;
    st.bind(1, since > 0 ? since - 2.0 : 0.0);
    AppLookup apps(db.handle());
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // One name per app and read: the running apps do not change in the middle of a read.
    QHash<QString, QString> names;

    // Rows are taken in chunks whose blobs are decoded on the worker threads, so a read of many
    // new records (the first read, or a catch-up) is not bound to one core. Everything else,
    // the connection included, stays on the calling thread, in the rows' order.
    struct Row {
        qint64 recId;
        qint64 appId;
        double delivered;
        QByteArray blob;
        std::pair<QString, QString> texts;
    };
    std::vector<Row> chunk;
    chunk.reserve(kChunkSize);
    const auto flush = [&] {
        const auto decode = [screening, caller = QThread::currentThread()](Row& row) {
            if (QThread::currentThread() != caller)
                BackgroundPool::lowerCurrentThreadPriority();
            if (!row.blob.isEmpty())
                row.texts = decodeBlob(row.blob, screening);
        };
        if (chunk.size() >= kParallelThreshold)
            QtConcurrent::blockingMap(&BackgroundPool::pool(), chunk, decode);
        else
            std::for_each(chunk.begin(), chunk.end(), decode);
        for (Row& row : chunk) {
            auto& [title, body] = row.texts;
            if (title.isEmpty() && body.isEmpty())
                continue;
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
            result.records.append(std::move(n));
            result.deliveredDates.append(row.delivered);
        }
        chunk.clear();
    };

    while (st.step() == SQLITE_ROW) {
        const qint64 recId = st.int64(0);
        const qint64 appId = st.int64(1);
        const double delivered = st.real(3);
        if (delivered == since && seenAtSince.contains(recId))
            continue;
        if (delivered > result.maxTime) {
            result.maxTime = delivered;
            result.idsAtMax = { recId };
        } else if (delivered == result.maxTime) {
            result.idsAtMax.insert(recId);
        }
        chunk.push_back(Row { recId, appId, delivered, st.blob(2), {} });
        if (chunk.size() == kChunkSize)
            flush();
    }
    flush();
    return result;
}

} // namespace bc
