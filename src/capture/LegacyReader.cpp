#include "capture/LegacyReader.h"

#include "capture/KeyedArchive.h"
#include "capture/ReadOnlyDatabase.h"
#include "capture/UsernotedReader.h"
#include "platform/PropertyList.h"
#include "platform/Time2001.h"
#include "store/Sqlite.h"

#include <QDir>
#include <cmath>
#include <sqlite3.h>

namespace bc {

using Node = PropertyList::Node;

namespace {

// The blob only when it is one that a property list may be (at most ?2 bytes): a larger one is
// never fetched, and its length is read without reading it. Text, blobs and reals sort above or
// between integers: a note id that is not an integer has no place after a cursor.
constexpr const char* kSelectNotes =
    "SELECT note_id, app_id, CASE WHEN typeof(encoded_data) = 'blob' AND length(encoded_data) <= ?2"
    " THEN encoded_data END FROM notifications WHERE note_id > ?1 AND typeof(note_id) = 'integer'"
    " ORDER BY note_id ASC";
constexpr const char* kCountUnusableIds = "SELECT COUNT(*) FROM notifications WHERE typeof(note_id) <> 'integer'";

} // namespace

QString LegacyReader::databasePath(const QString& folder)
{
    // Unsorted: the listing's own order decides which file is the first.
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDir::Unsorted);
    QString base = folder;
    if (!base.endsWith(u'/'))
        base += u'/';
    // Only a regular file can be the database: a FIFO, a device or a folder named so is passed over.
    for (const QString& name : names)
        if (name.endsWith(QLatin1String(".db"), Qt::CaseSensitive) && ReadOnlyDatabase::isRegularFile(base + name))
            return base + name;
    return base;
}

LegacyReader::AppNames LegacyReader::loadAppNames(sqlite3* db)
{
    AppNames names;
    sql::Statement st(db, "SELECT app_id, bundleid FROM app_info");
    if (!st.ok())
        return names;
    while (st.step() == SQLITE_ROW) {
        if (st.isNull(1))
            continue;
        names.insert(st.int64(0), st.text(1));
    }
    return names;
}

LegacyReader::AppNames LegacyReader::loadAppNames(const QString& path)
{
    ReadOnlyDatabase db(path);
    if (!db.isOpen())
        return {};
    return loadAppNames(db.handle());
}

bool LegacyReader::read(const QString& path, qint64 since, const std::optional<AppNames>& appNames,
    const DisplayName& displayName, const QDateTime& now, const PageHandler& onPage, const ReadPaging& paging,
    Report* report)
{
    ReadOnlyDatabase db(path);
    if (!db.isOpen())
        return false;
    // Every statement of the read sees the same state of the database.
    sql::exec(db.handle(), "BEGIN");
    Report ownReport;
    Report& learned = report ? *report : ownReport;
    if (since > 0) {
        learned.highestNoteId = db.highestInteger("notifications", "note_id");
        if (learned.highestNoteId && since > *learned.highestNoteId) {
            learned.noteIdBeyond = true;
            since = 0;
        }
    }
    if (report) {
        sql::Statement count(db.handle(), kCountUnusableIds);
        if (count.step() == SQLITE_ROW)
            report->unusableIds = count.int64(0);
    }
    AppNames names = appNames ? *appNames : loadAppNames(db.handle());
    // A table taken earlier lacks the apps that first posted since: read this database's own
    // once, so their notes carry their identifiers (and an excluded one stays out).
    bool namesRead = !appNames;
    sql::Statement st(db.handle(), kSelectNotes);
    if (!st.ok())
        return true;
    st.bindInt64(1, since);
    st.bindInt64(2, static_cast<sqlite3_int64>(PropertyList::kMaxBytes));
    QList<Row> page;
    qsizetype pageBytes = 0;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        Row row { st.int64(0), std::nullopt, false };
        const qint64 appId = st.int64(1);
        if (!st.isNull(2)) {
            if (!namesRead && !names.contains(appId)) {
                names = loadAppNames(db.handle());
                namesRead = true;
            }
            const QByteArray blob = st.blob(2);
            pageBytes += blob.size();
            row.record = decode(blob, row.noteId, appId, names, displayName, now, &row.undated);
        }
        page.append(std::move(row));
        if (paging.isFull(page.size(), pageBytes)) {
            if (!onPage(page))
                return true;
            page.clear();
            pageBytes = 0;
        }
    }
    if (rc != SQLITE_DONE)
        learned.failure = QString::fromUtf8(sqlite3_errmsg(db.handle()));
    if (!page.isEmpty())
        onPage(page);
    return true;
}

QList<CapturedNotification> LegacyReader::read(const QString& path, qint64 since,
    const std::optional<AppNames>& appNames, const DisplayName& displayName, const QDateTime& now)
{
    QList<CapturedNotification> out;
    read(path, since, appNames, displayName, now, [&](QList<Row>& page) {
        for (Row& row : page)
            if (row.record)
                out.append(std::move(*row.record));
        return true;
    });
    return out;
}

std::optional<CapturedNotification> LegacyReader::decode(const QByteArray& blob, qint64 noteId, qint64 appId,
    const AppNames& appNames, const DisplayName& displayName, const QDateTime& now, bool* undated)
{
    const auto archive = PropertyList::parse(blob);
    if (!archive || !archive->root().isDictionary())
        return std::nullopt;
    const Node objects = archive->root().value("$objects");
    if (!objects.isArray() || objects.size() < 2)
        return std::nullopt;
    const Node root = objects.at(1);
    if (!root.isDictionary())
        return std::nullopt;
    const QString title = KeyedArchive::resolveArchivedString(root.value("NSTitle"), objects).value_or(QString());
    const QString body = KeyedArchive::resolveArchivedString(root.value("NSInformativetext"), objects).value_or(QString());
    const auto delivered = KeyedArchive::resolveArchivedTime(root.value("NSActualdeliverydate"), objects);
    if (title.isEmpty() && body.isEmpty())
        return std::nullopt;
    CapturedNotification n;
    n.noteId = noteId;
    n.appBundleId = appNames.value(appId, UsernotedReader::unresolvedIdentifier(appId));
    n.appName = displayName ? displayName(n.appBundleId) : UsernotedReader::lastPiece(n.appBundleId);
    n.title = title;
    n.body = body;
    const bool dated = delivered && std::isfinite(*delivered);
    n.timestamp = dated ? time2001::toDateTime(*delivered) : now;
    if (undated)
        *undated = !dated;
    return n;
}

} // namespace bc
