/*
 * Produces test inputs in two layers: property-list blobs, and the SQLite files that hold them.
 * KeyedArchiveBuilder keeps a flat object table, with slot 0 for "$null" and slot 1 for a root
 * filled in only by toBinary, and hands out indexes that other objects use as references.
 * UsernotedBlob and LegacyBlob build record payloads from it and from PropertyList. RawBinaryPlist
 * bypasses PropertyList and writes binary plist bytes by hand, which lets it express deep chains
 * and heavily shared references. UsernotedDbBuilder and LegacyDbBuilder open a file through
 * openForWriting, create their tables, and send each insert through write, which throws on
 * failure.
 */
#include "support/NotificationDbBuilder.h"

#include "platform/Paths.h"
#include "store/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <stdexcept>

namespace bctest {

using bc::PropertyList;

// Slot 0 holds the "$null" string and slot 1 is reserved for the root, so the first object added
// gets index 2.
KeyedArchiveBuilder::KeyedArchiveBuilder()
{
    m_objects.push_back(PropertyList::string(QStringLiteral("$null")));
    m_objects.push_back(PropertyList()); // the root, filled in toBinary()
}

// Returns the new object's index in the table, which is the value other objects use to refer to
// it.
qint64 KeyedArchiveBuilder::add(PropertyList object)
{
    m_objects.push_back(std::move(object));
    return static_cast<qint64>(m_objects.size()) - 1;
}

// Adds two objects, a class description and then the date that points at it by uid, and returns
// the date's index. In a fresh builder these land at 2 and 3.
qint64 KeyedArchiveBuilder::addDate(double seconds2001)
{
    PropertyList cls = PropertyList::dictionary();
    PropertyList classes = PropertyList::array();
    classes.append(PropertyList::string(QStringLiteral("NSDate"))).append(PropertyList::string(QStringLiteral("NSObject")));
    cls.insert("$classes", std::move(classes)).insert("$classname", PropertyList::string(QStringLiteral("NSDate")));
    const qint64 clsIndex = add(std::move(cls));
    PropertyList date = PropertyList::dictionary();
    date.insert("NS.time", PropertyList::real(seconds2001)).insert("$class", PropertyList::uid(static_cast<quint64>(clsIndex)));
    return add(std::move(date));
}

void KeyedArchiveBuilder::setRootValue(const char* key, PropertyList value) { m_root.insert(key, std::move(value)); }

// Writes a reference to table entry index in one of three forms: a real uid, a plain integer, or a
// string that shows the index only after "value = ".
PropertyList KeyedArchiveBuilder::ref(qint64 index, Ref style)
{
    switch (style) {
    case Ref::Uid: return PropertyList::uid(static_cast<quint64>(index));
    case Ref::Number: return PropertyList::integer(index);
    case Ref::Description:
        return PropertyList::string(QStringLiteral("<CFKeyedArchiverUID 0x600000c2c0a0 [0x1f6a0e8c0]>{value = %1}").arg(index));
    }
    // Reached only for a style value outside the three listed; returns an empty property list.
    return PropertyList();
}

// Copies the table with m_root placed in slot 1, so root values set at any time before this call
// are included.
QByteArray KeyedArchiveBuilder::toBinary() const
{
    PropertyList objects = PropertyList::array();
    for (std::size_t i = 0; i < m_objects.size(); ++i)
        objects.append(i == 1 ? m_root : m_objects[i]);
    PropertyList top = PropertyList::dictionary();
    // The top-level "root" entry always points at slot 1.
    top.insert("root", PropertyList::uid(1));
    PropertyList archive = PropertyList::dictionary();
    archive.insert("$version", PropertyList::integer(100000))
        .insert("$archiver", PropertyList::string(QStringLiteral("NSKeyedArchiver")))
        .insert("$top", std::move(top))
        .insert("$objects", std::move(objects));
    return archive.toBinary();
}

namespace {

// Appends the low `bytes` bytes of value, most significant first: value 0x0102 with bytes 4 gives
// 00 00 01 02.
void appendBigEndian(QByteArray& out, quint64 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A marker with its count: in the low nibble, or 0xF and a 4-byte integer object after it.
QByteArray markerWithCount(quint8 type, qsizetype count)
{
    QByteArray out;
    // Counts from 0 to 14 fit in the marker itself. A 20-byte string gives 0x5F, then 0x12, then
    // 00 00 00 14.
    if (count < 15) {
        out.append(static_cast<char>(type | count));
    } else {
        out.append(static_cast<char>(type | 0x0f));
        out.append('\x12');
        appendBigEndian(out, static_cast<quint64>(count), 4);
    }
    return out;
}

} // namespace

// Each element is a 4-byte object index, which matches the reference size written in the trailer.
qint64 RawBinaryPlist::addArray(const QList<qint64>& elements)
{
    QByteArray object = markerWithCount(0xa0, elements.size());
    for (qint64 e : elements)
        appendBigEndian(object, static_cast<quint64>(e), 4);
    m_objects.push_back(object);
    return static_cast<qint64>(m_objects.size()) - 1;
}

// Writes all keys first and then all values, each in the given order, so key and value are paired
// by position.
qint64 RawBinaryPlist::addDictionary(const QList<std::pair<qint64, qint64>>& keysAndValues)
{
    QByteArray object = markerWithCount(0xd0, keysAndValues.size());
    for (const auto& kv : keysAndValues)
        appendBigEndian(object, static_cast<quint64>(kv.first), 4);
    for (const auto& kv : keysAndValues)
        appendBigEndian(object, static_cast<quint64>(kv.second), 4);
    m_objects.push_back(object);
    return static_cast<qint64>(m_objects.size()) - 1;
}

qint64 RawBinaryPlist::addString(const QByteArray& ascii)
{
    m_objects.push_back(markerWithCount(0x50, ascii.size()) + ascii);
    return static_cast<qint64>(m_objects.size()) - 1;
}

// The count is in UTF-16 code units, each written as two big-endian bytes, so a character outside
// the basic plane takes two units.
qint64 RawBinaryPlist::addUtf16String(const QString& text)
{
    QByteArray object = markerWithCount(0x60, text.size());
    for (const QChar c : text)
        appendBigEndian(object, c.unicode(), 2);
    m_objects.push_back(object);
    return static_cast<qint64>(m_objects.size()) - 1;
}

qint64 RawBinaryPlist::addData(const QByteArray& data)
{
    m_objects.push_back(markerWithCount(0x40, data.size()) + data);
    return static_cast<qint64>(m_objects.size()) - 1;
}

// Chains `levels` arrays, each holding two references to the next one, with the last array empty.
// For levels 3 starting at index 6 that is [7,7], [8,8], []. Sharing keeps the file small, while a
// reader that expands every reference reaches the last array 2^(levels-1) times.
qint64 RawBinaryPlist::addSharedArrays(int levels)
{
    const qint64 first = static_cast<qint64>(m_objects.size());
    for (int i = 0; i < levels; ++i)
        addArray(i + 1 < levels ? QList<qint64> { first + i + 1, first + i + 1 } : QList<qint64> {});
    return first;
}

// Lays out the header, the objects in index order, a table of 4-byte offsets and a 32-byte
// trailer; top gives the index of the root object.
QByteArray RawBinaryPlist::bytes(qint64 top) const
{
    QByteArray out("bplist00");
    std::vector<quint64> offsets;
    for (const QByteArray& object : m_objects) {
        offsets.push_back(static_cast<quint64>(out.size()));
        out.append(object);
    }
    // The offset of the offset table itself, which the trailer records.
    const quint64 table = static_cast<quint64>(out.size());
    for (quint64 offset : offsets)
        appendBigEndian(out, offset, 4);
    // Six unused trailer bytes come before the two size bytes.
    out.append(QByteArray(6, '\0'));
    out.append('\x04'); // offset size
    out.append('\x04'); // reference size
    // Object count, root index and table offset follow, eight bytes each.
    appendBigEndian(out, m_objects.size(), 8);
    appendBigEndian(out, static_cast<quint64>(top), 8);
    appendBigEndian(out, table, 8);
    return out;
}

// Builds a chain of `depth` one-element arrays, each pointing at the next: depth 3 gives [1], [2],
// [].
QByteArray RawBinaryPlist::nestedArrays(int depth)
{
    RawBinaryPlist plist;
    for (int i = 0; i < depth; ++i)
        plist.addArray(i + 1 < depth ? QList<qint64> { i + 1 } : QList<qint64> {});
    return plist.bytes(0);
}

QByteArray RawBinaryPlist::sharedArrays(int levels)
{
    RawBinaryPlist plist;
    plist.addSharedArrays(levels);
    return plist.bytes(0);
}

// Builds the dictionary {req: {titl: title}, pad: shared arrays}, so the title sits under the
// request while the shared chain sits beside it in the same file.
QByteArray RawBinaryPlist::requestBesideSharedArrays(const QByteArray& title, int levels)
{
    RawBinaryPlist plist;
    plist.addDictionary({ { 1, 2 }, { 3, 6 } }); // 0: the top
    plist.addString("req");                      // 1
    plist.addDictionary({ { 4, 5 } });           // 2: the request
    plist.addString("pad");                      // 3
    plist.addString("titl");                     // 4
    plist.addString(title);                      // 5
    plist.addSharedArrays(levels);               // 6 onwards
    return plist.bytes(0);
}

// Builds an archive-shaped dictionary whose $objects table holds "$null", text and the first
// shared array; the rest of the chain follows from index 5.
QByteArray RawBinaryPlist::archiveBesideSharedArrays(const QByteArray& text, int levels)
{
    RawBinaryPlist plist;
    plist.addDictionary({ { 1, 2 } }); // 0: the archive
    plist.addString("$objects");       // 1
    plist.addArray({ 3, 4, 5 });       // 2: the object table
    plist.addString("$null");          // 3
    plist.addString(text);             // 4
    plist.addSharedArrays(levels);     // 5 onwards
    return plist.bytes(0);
}

// An empty title, body or subtitle leaves its key out rather than storing an empty string.
QByteArray UsernotedBlob::request(const QString& title, const QString& body, const QString& subtitle, int padTo)
{
    PropertyList req = PropertyList::dictionary();
    if (!title.isEmpty())
        req.insert("titl", PropertyList::string(title));
    if (!body.isEmpty())
        req.insert("body", PropertyList::string(body));
    if (!subtitle.isEmpty())
        req.insert("subt", PropertyList::string(subtitle));
    req.insert("iden", PropertyList::string(QStringLiteral("5F0C9E2A-1B7D-4C55-9E0F-7A1C2B3D4E5F")));
    req.insert("thre", PropertyList::string(QStringLiteral("conversation-42")));
    PropertyList top = PropertyList::dictionary();
    top.insert("req", std::move(req));
    top.insert("app", PropertyList::string(QStringLiteral("com.example.app")));
    top.insert("date", PropertyList::real(700000000.0));
    top.insert("styl", PropertyList::integer(1));
    QByteArray bytes = top.toBinary();
    // Padding adds a data entry of the missing length, so the result ends slightly over padTo by
    // the new key and its headers. A 300-byte encoding with padTo 1500 gains 1200 filler bytes
    // plus that overhead. A padTo at or below the natural size adds nothing.
    if (padTo > bytes.size()) {
        // The system keeps extra binary state in its records; filler of the same kind.
        QByteArray filler(padTo - bytes.size(), '\x5a');
        top.insert("srce", PropertyList::data(filler));
        bytes = top.toBinary();
    }
    return bytes;
}

// The request is stored as data holding a whole keyed archive, whose strings follow "$null" and
// the root from index 2 in the given order. The top-level title and subtitle are added only when
// not empty.
QByteArray UsernotedBlob::archivedRequest(const QStringList& strings, const QString& topTitle, const QString& topSubtitle)
{
    KeyedArchiveBuilder archive;
    for (const QString& s : strings)
        archive.addString(s);
    PropertyList top = PropertyList::dictionary();
    top.insert("req", PropertyList::data(archive.toBinary()));
    if (!topTitle.isEmpty())
        top.insert("titl", PropertyList::string(topTitle));
    if (!topSubtitle.isEmpty())
        top.insert("subt", PropertyList::string(topSubtitle));
    return top.toBinary();
}

QByteArray UsernotedBlob::dictionary(PropertyList dict) { return dict.toBinary(); }

namespace {

// Creates the parent folders first, so a path inside a fresh temporary tree can be opened.
sqlite3* openForWriting(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        // SQLite can return a handle even when opening fails, so it is closed before null reports
        // the failure.
        sqlite3_close_v2(db);
        return nullptr;
    }
    // The engine reads these files on its worker threads while a test writes them: a write
    // waits for a read to end, as the system's own writers do.
    sqlite3_busy_timeout(db, 30000);
    return db;
}

// Steps a write; a write that fails ends the test (or benchmark) that asked for it, instead of
// leaving a database without the rows it goes on to look for.
void write(bc::sql::Statement& st)
{
    if (st.step() != SQLITE_DONE)
        throw std::runtime_error(std::string("Test database write failed: ") + sqlite3_errmsg(sqlite3_db_handle(st.get())));
}

} // namespace

// Tables and the index are created only if missing, so a builder opened on an existing file adds
// to the rows already there.
UsernotedDbBuilder::UsernotedDbBuilder(QString path) : m_path(std::move(path))
{
    m_db = openForWriting(m_path);
    bc::sql::exec(m_db, "PRAGMA journal_mode=WAL;");
    // Writes stay in the log while this connection lives, as with the running service.
    bc::sql::exec(m_db, "PRAGMA wal_autocheckpoint=0;");
    bc::sql::exec(m_db,
        "CREATE TABLE IF NOT EXISTS app (app_id INTEGER PRIMARY KEY, identifier VARCHAR, badge INTEGER NULL);"
        "CREATE TABLE IF NOT EXISTS record (rec_id INTEGER PRIMARY KEY, app_id INTEGER, uuid BLOB, data BLOB,"
        " request_date REAL, request_last_date REAL, delivered_date REAL, presented BOOLEAN, style INTEGER,"
        " snooze_fire_date REAL);"
        "CREATE INDEX IF NOT EXISTS record_delivered_date ON record (delivered_date);");
}

UsernotedDbBuilder::~UsernotedDbBuilder() { close(); }

void UsernotedDbBuilder::addApp(qint64 appId, const std::optional<QString>& identifier)
{
    // INSERT OR REPLACE lets a test give an app id again to change its identifier; a missing
    // identifier is stored as NULL.
    bc::sql::Statement st(m_db, "INSERT OR REPLACE INTO app (app_id, identifier) VALUES (?, ?)");
    st.bindInt64(1, appId);
    if (identifier)
        st.bind(2, *identifier);
    else
        st.bindNull(2);
    write(st);
}

// Each record gets a random uuid, presented and style set to 1, and deliveredDate as both its
// request date and its delivered date; the other columns stay NULL. A recId already in the table
// makes the insert fail and write throw.
void UsernotedDbBuilder::addRecord(qint64 recId, qint64 appId, const std::optional<QByteArray>& data, double deliveredDate)
{
    bc::sql::Statement st(m_db,
        "INSERT INTO record (rec_id, app_id, uuid, data, request_date, delivered_date, presented, style)"
        " VALUES (?, ?, randomblob(16), ?, ?, ?, 1, 1)");
    st.bindInt64(1, recId);
    st.bindInt64(2, appId);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's array doesn't need to outlive
    // the statement.
    if (data)
        sqlite3_bind_blob(st.get(), 3, data->constData(), static_cast<int>(data->size()), SQLITE_TRANSIENT);
    else
        st.bindNull(3);
    st.bind(4, deliveredDate);
    st.bind(5, deliveredDate);
    write(st);
}

// Brackets many inserts in one transaction; without it, each insert commits on its own.
void UsernotedDbBuilder::begin() { bc::sql::exec(m_db, "BEGIN;"); }
void UsernotedDbBuilder::commit() { bc::sql::exec(m_db, "COMMIT;"); }

// A second call does nothing because the handle is cleared, and the destructor relies on that.
void UsernotedDbBuilder::close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// The root gets its $class first, then each present field as a reference in the chosen style, and
// in every case an identifier string. delivered is the seconds value that addDate stores.
QByteArray LegacyBlob::notification(const std::optional<QString>& title, const std::optional<QString>& body,
    const std::optional<double>& delivered, KeyedArchiveBuilder::Ref style)
{
    KeyedArchiveBuilder archive;
    PropertyList cls = PropertyList::dictionary();
    cls.insert("$classname", PropertyList::string(QStringLiteral("NSUserNotification")));
    const qint64 clsIndex = archive.add(std::move(cls));
    archive.setRootValue("$class", PropertyList::uid(static_cast<quint64>(clsIndex)));
    if (title)
        archive.setRootValue("NSTitle", KeyedArchiveBuilder::ref(archive.addString(*title), style));
    if (body)
        archive.setRootValue("NSInformativetext", KeyedArchiveBuilder::ref(archive.addString(*body), style));
    if (delivered)
        archive.setRootValue("NSActualdeliverydate", KeyedArchiveBuilder::ref(archive.addDate(*delivered), style));
    archive.setRootValue("NSIdentifier", KeyedArchiveBuilder::ref(archive.addString(QStringLiteral("8E2B1C77-0D54-4B8E-9D6B-2F1A3C4D5E6F")), style));
    return archive.toBinary();
}

// Opens the file the same way as UsernotedDbBuilder, but leaves the journal mode and checkpoint
// settings as they are.
LegacyDbBuilder::LegacyDbBuilder(QString path) : m_path(std::move(path))
{
    m_db = openForWriting(m_path);
    bc::sql::exec(m_db,
        "CREATE TABLE IF NOT EXISTS app_info (app_id INTEGER PRIMARY KEY, bundleid VARCHAR, flags INTEGER);"
        "CREATE TABLE IF NOT EXISTS notifications (note_id INTEGER PRIMARY KEY, app_id INTEGER, uuid BLOB,"
        " encoded_data BLOB, presented BOOL, date_presented REAL);");
}

LegacyDbBuilder::~LegacyDbBuilder() { close(); }

// A plain INSERT: an app id given twice fails and write throws, unlike UsernotedDbBuilder::addApp.
void LegacyDbBuilder::addApp(qint64 appId, const std::optional<QString>& bundleId)
{
    bc::sql::Statement st(m_db, "INSERT INTO app_info (app_id, bundleid, flags) VALUES (?, ?, 0)");
    st.bindInt64(1, appId);
    if (bundleId)
        st.bind(2, *bundleId);
    else
        st.bindNull(2);
    write(st);
}

// date_presented is left NULL, and SQLite copies the blob as it does in addRecord.
void LegacyDbBuilder::addNotification(qint64 noteId, qint64 appId, const std::optional<QByteArray>& encodedData)
{
    bc::sql::Statement st(m_db,
        "INSERT INTO notifications (note_id, app_id, uuid, encoded_data, presented) VALUES (?, ?, randomblob(16), ?, 1)");
    st.bindInt64(1, noteId);
    st.bindInt64(2, appId);
    if (encodedData)
        sqlite3_bind_blob(st.get(), 3, encodedData->constData(), static_cast<int>(encodedData->size()), SQLITE_TRANSIENT);
    else
        st.bindNull(3);
    write(st);
}

void LegacyDbBuilder::close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// Forty apps are added outside the transaction and every record inside it. Record i belongs to app
// 1 + i % 40, so record 1 goes to app 2 and record 40 to app 1. Each blob is padded to about 1500
// bytes, and the given path is returned.
QString writeLargeUsernotedDb(const QString& path, int records, const std::function<double(int)>& deliveredAt)
{
    UsernotedDbBuilder db(path);
    for (int app = 1; app <= 40; ++app)
        db.addApp(app, QStringLiteral("com.example.app%1").arg(app));
    db.begin();
    for (int i = 1; i <= records; ++i) {
        const QByteArray blob = UsernotedBlob::request(QStringLiteral("Message %1").arg(i),
            QStringLiteral("Body of notification number %1, with some ordinary text in it.").arg(i), {}, 1500);
        db.addRecord(i, 1 + i % 40, blob, deliveredAt(i));
    }
    db.commit();
    return path;
}

QString usernotedPathInHome() { return bc::paths::usernotedDatabase(); }
QString legacyFolderInHome() { return bc::paths::legacyDatabaseFolder(); }

} // namespace bctest
