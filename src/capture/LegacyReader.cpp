#include "capture/LegacyReader.h"

#include "capture/KeyedArchive.h"
#include "capture/ReadOnlyDatabase.h"
#include "capture/UsernotedReader.h"
#include "platform/PropertyList.h"
#include "platform/Time2001.h"
#include "store/NoteTexts.h"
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
// The note at a note-id cursor, read as kSelectNotes reads it: one lookup of the primary key.
constexpr const char* kSelectNoteAtId =
    "SELECT app_id, CASE WHEN typeof(encoded_data) = 'blob' AND length(encoded_data) <= ?2"
    " THEN encoded_data END FROM notifications WHERE note_id = ?1 AND typeof(note_id) = 'integer'";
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

namespace {

// The app table of one read: the one given, or the database's own. A table taken earlier lacks the
// apps that first posted since: the database's own is read once, so that their notes carry their
// identifiers (and an excluded one stays out).
class AppTable {
public:
    AppTable(sqlite3* db, const std::optional<LegacyReader::AppNames>& given)
        : m_db(db), m_names(given ? *given : LegacyReader::loadAppNames(db)), m_read(!given)
    {
    }

    const LegacyReader::AppNames& with(qint64 appId)
    {
        if (!m_read && !m_names.contains(appId)) {
            m_names = LegacyReader::loadAppNames(m_db);
            m_read = true;
        }
        return m_names;
    }

private:
    sqlite3* m_db;
    LegacyReader::AppNames m_names;
    bool m_read;
};

// One note as the statements read it: its note id, app number and archive (NULL when the archive
// is not one a property list may be).
struct NoteReader {
    AppTable& apps;
    const LegacyReader::DisplayName& displayName;
    const QDateTime& now;

    LegacyReader::Row row(const sql::Statement& st, int first, qint64 noteId, qsizetype* bytes = nullptr)
    {
        LegacyReader::Row row { noteId, std::nullopt, false, {} };
        const qint64 appId = st.int64(first);
        QByteArray blob;
        if (!st.isNull(first + 1)) {
            blob = st.blob(first + 1);
            if (bytes)
                *bytes += blob.size();
            row.record = LegacyReader::decode(blob, noteId, appId, apps.with(appId), displayName, now, &row.undated);
        }
        if (!row.record)
            row.unreadableKey = RecordKey::bytes(blob);
        return row;
    }
};

} // namespace

QString LegacyReader::Row::key() const
{
    if (!record)
        return unreadableKey;
    if (undated)
        return RecordKey::texts(NoteTexts::digest(record->appBundleId, record->title, record->body));
    return RecordKey::delivered(time2001::fromDateTime(record->timestamp));
}

bool LegacyReader::read(const QString& path, const IdCursor& cursor, const std::optional<AppNames>& appNames,
    const DisplayName& displayName, const QDateTime& now, const PageHandler& onPage, const ReadPaging& paging,
    Report* report, RecordKey::Check check)
{
    ReadOnlyDatabase db(path);
    if (!db.isOpen())
        return false;
    // Every statement of the read sees the same state of the database.
    sql::exec(db.handle(), "BEGIN");
    Report ownReport;
    Report& learned = report ? *report : ownReport;
    if (report) {
        sql::Statement count(db.handle(), kCountUnusableIds);
        if (count.step() == SQLITE_ROW)
            report->unusableIds = count.int64(0);
    }
    AppTable apps(db.handle(), appNames);
    NoteReader notes { apps, displayName, now };
    const auto boundBlob = static_cast<sqlite3_int64>(PropertyList::kMaxBytes);
    // The cursor holds only where the database has its note: else this may be another database,
    // read from its first note. A lookup that failed (a lock, a damaged page) decides nothing: the
    // read that follows meets the same failure and says so, and the cursor stays for the next.
    qint64 since = cursor.id;
    if (since > 0 && check == RecordKey::Check::cursor) {
        sql::Statement at(db.handle(), kSelectNoteAtId);
        at.bindInt64(1, since);
        at.bindInt64(2, boundBlob);
        const int rc = at.step();
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
            const std::optional<QString> found
                = rc == SQLITE_ROW ? std::optional<QString>(notes.row(at, 0, since).key()) : std::nullopt;
            learned.cursorCheck = RecordKey::compare(cursor.key, found);
        }
        if (learned.readFromTheStart())
            since = 0;
    }
    sql::Statement st(db.handle(), kSelectNotes);
    if (!st.ok())
        return true;
    st.bindInt64(1, since);
    st.bindInt64(2, boundBlob);
    QList<Row> page;
    qsizetype pageBytes = 0;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        page.append(notes.row(st, 1, st.int64(0), &pageBytes));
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

QList<CapturedNotification> LegacyReader::read(const QString& path, const IdCursor& since,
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
