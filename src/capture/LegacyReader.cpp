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
// between integers: a note id that is not an integer has no place after a cursor. Column 3 is the
// note's uuid (see ReadOnlyDatabase::TableShape). The notes from the cursor's own (?1): its note,
// when the database holds one, is what the check compares with the cursor, and is not read as new.
constexpr const char* kSelectNotes =
    "SELECT note_id, app_id, CASE WHEN typeof(encoded_data) = 'blob' AND length(encoded_data) <= ?2"
    " THEN encoded_data END, {uuid} FROM notifications WHERE note_id >= ?1 AND typeof(note_id) = 'integer'"
    " ORDER BY note_id ASC";
// A scan of the whole table: run only where the table lets a note id be something else.
constexpr const char* kCountUnusableIds = "SELECT COUNT(*) FROM notifications WHERE typeof(note_id) <> 'integer'";
constexpr const char* kSelectApps = "SELECT app_id, bundleid FROM app_info";

QString errorOf(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

// The app table on an open connection: nullopt when reading it failed (a lock, a damaged page). A
// table that is not there, or not as expected, is an empty one.
std::optional<LegacyReader::AppNames> readAppNames(sqlite3* db)
{
    LegacyReader::AppNames names;
    sql::Statement st(db, kSelectApps);
    if (!st.ok())
        return names;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        if (st.isNull(1))
            continue;
        names.insert(st.int64(0), st.text(1));
    }
    return rc == SQLITE_DONE ? std::optional(names) : std::nullopt;
}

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

LegacyReader::AppNames LegacyReader::loadAppNames(const QString& path)
{
    ReadOnlyDatabase db(path);
    if (!db.isOpen())
        return {};
    return readAppNames(db.handle()).value_or(AppNames {});
}

namespace {

// One note as the statements read it: its note id, app number, archive (NULL when the archive is
// not one a property list may be) and uuid.
struct NoteReader {
    const LegacyReader::AppNames& apps;
    const LegacyReader::DisplayName& displayName;
    const QDateTime& now;

    LegacyReader::Row row(const sql::Statement& st, int first, qint64 noteId, qsizetype* bytes = nullptr) const
    {
        LegacyReader::Row row { noteId, st.blob(first + 2), std::nullopt, false, {} };
        const qint64 appId = st.int64(first);
        QByteArray blob;
        if (!st.isNull(first + 1)) {
            blob = st.blob(first + 1);
            if (bytes)
                *bytes += blob.size();
            row.record = LegacyReader::decode(blob, noteId, appId, apps, displayName, now, &row.undated);
        }
        if (!row.record)
            row.unreadableKey = RecordKey::bytes(blob, row.uuid);
        return row;
    }
};

} // namespace

QString LegacyReader::Row::key() const
{
    if (!record)
        return unreadableKey;
    if (undated)
        return RecordKey::texts(NoteTexts::digest(record->appBundleId, record->title, record->body), uuid);
    return RecordKey::delivered(time2001::fromDateTime(record->timestamp), uuid);
}

bool LegacyReader::read(const QString& path, const IdCursor& cursor, const DisplayName& displayName,
    const QDateTime& now, const PageHandler& onPage, const ReadPaging& paging, Report* report, RecordKey::Check check)
{
    ReadOnlyDatabase db(path);
    if (!db.isOpen())
        return false;
    // Every statement of the read sees the same state of the database, the app table too: the
    // notes' apps, and the key of the note at the cursor, are those of the file read.
    sql::exec(db.handle(), "BEGIN");
    Report ownReport;
    Report& learned = report ? *report : ownReport;
    const auto notStarted = [&](const QString& why) {
        learned.notStarted = why;
        return true;
    };
    const std::optional<ReadOnlyDatabase::TableShape> shape = db.shapeOf("notifications", "note_id");
    if (!shape)
        return notStarted(errorOf(db.handle()));
    std::optional<AppNames> apps = readAppNames(db.handle());
    if (!apps)
        return notStarted(errorOf(db.handle()));
    learned.appNames = *apps;
    const NoteReader notes { *apps, displayName, now };
    if (report && !shape->integerIds) {
        sql::Statement count(db.handle(), kCountUnusableIds);
        if (count.step() == SQLITE_ROW)
            report->unusableIds = count.int64(0);
    }
    sql::Statement st(db.handle(), shape->withUuid(kSelectNotes).constData());
    if (!st.ok())
        return notStarted(errorOf(db.handle()));
    st.bindInt64(2, static_cast<sqlite3_int64>(PropertyList::kMaxBytes));
    // Steps to the first note after `since`: the note at `since` itself was read before.
    const auto readFrom = [&](qint64 since) {
        sqlite3_reset(st.get());
        st.bindInt64(1, since);
        const int rc = st.step();
        return rc == SQLITE_ROW && st.int64(0) == since ? st.step() : rc;
    };
    int rc;
    if (cursor.id > 0 && check == RecordKey::Check::cursor) {
        // The cursor holds only where the database has its note: else this may be another database,
        // read from its first note. The note is the first row from the cursor's id on; the check
        // compares its uuid, where both have one, else the key its archive gives. A step that failed
        // (a lock, a damaged page) says nothing of which database this is: nothing is read, and the
        // next read checks again.
        sqlite3_reset(st.get());
        st.bindInt64(1, cursor.id);
        rc = st.step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return notStarted(QStringLiteral("the note at the note-id cursor could not be checked (%1)").arg(errorOf(db.handle())));
        std::optional<QString> found;
        if (rc == SQLITE_ROW && st.int64(0) == cursor.id) {
            const QByteArray uuid = st.blob(3);
            found = !uuid.isEmpty() && !RecordKey::uuidOf(cursor.key).isEmpty() ? RecordKey::byUuid(uuid)
                                                                                 : notes.row(st, 1, cursor.id).key();
        }
        learned.cursorCheck = RecordKey::compare(cursor.key, found);
        // The cursor's own note was read before; from another database, every note is new.
        rc = learned.readFromTheStart() ? readFrom(0) : st.step();
    } else {
        rc = readFrom(cursor.id);
    }
    QList<Row> page;
    qsizetype pageBytes = 0;
    for (; rc == SQLITE_ROW; rc = st.step()) {
        page.append(notes.row(st, 1, st.int64(0), &pageBytes));
        if (paging.isFull(page.size(), pageBytes)) {
            if (!onPage(page))
                return true;
            page.clear();
            pageBytes = 0;
        }
    }
    if (rc != SQLITE_DONE)
        learned.failure = errorOf(db.handle());
    if (!page.isEmpty())
        onPage(page);
    return true;
}

QList<CapturedNotification> LegacyReader::read(const QString& path, const IdCursor& since,
    const DisplayName& displayName, const QDateTime& now)
{
    QList<CapturedNotification> out;
    read(path, since, displayName, now,
        [&](QList<Row>& page) {
            for (Row& row : page)
                if (row.record)
                    out.append(std::move(*row.record));
            return true;
        },
        {}, nullptr, RecordKey::Check::cursor);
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
