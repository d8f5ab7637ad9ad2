#pragma once
// Writes the system's notification databases the way the system does: the usernoted database
// (tables app and record, write-ahead log) and the legacy database (tables app_info and
// notifications), with blobs that are real binary property lists and keyed archives.

#include "platform/PropertyList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

struct sqlite3;

namespace bctest {

// A keyed archive: "$objects" starts with the "$null" placeholder; element 1 is the root object.
class KeyedArchiveBuilder {
public:
    enum class Ref { Uid, Number, Description };

    KeyedArchiveBuilder();
    // Appends an object to the table; returns its index.
    qint64 add(bc::PropertyList object);
    qint64 addString(const QString& text) { return add(bc::PropertyList::string(text)); }
    // A dictionary with "NS.time" (and a class reference), as an archived date.
    qint64 addDate(double seconds2001);
    // Sets a key of the root object (element 1).
    void setRootValue(const char* key, bc::PropertyList value);
    // A reference to index in the given style ("Description" is the textual "{value = N}" form).
    static bc::PropertyList ref(qint64 index, Ref style = Ref::Uid);
    QByteArray toBinary() const;

private:
    std::vector<bc::PropertyList> m_objects;
    bc::PropertyList m_root = bc::PropertyList::dictionary();
};

// A binary property list written object by object, for shapes the library's own writer never
// makes: nesting far deeper than any real list, one object referenced from many places, cycles.
class RawBinaryPlist {
public:
    // Each adds an object and returns its index; references may name objects added later.
    qint64 addArray(const QList<qint64>& elements);
    qint64 addDictionary(const QList<std::pair<qint64, qint64>>& keysAndValues);
    qint64 addString(const QByteArray& ascii);
    qint64 addUtf16String(const QString& text);
    qint64 addData(const QByteArray& data);
    // Adds `levels` arrays, each holding the next twice; returns the index of the first.
    qint64 addSharedArrays(int levels);
    QByteArray bytes(qint64 top = 0) const;

    // `depth` arrays, each holding the next; the innermost one is empty.
    static QByteArray nestedArrays(int depth);
    // `levels` arrays, each holding the next one twice: a few hundred bytes that stand for
    // 2^levels objects.
    static QByteArray sharedArrays(int levels);
    // A record blob that carries text and beside it `levels` arrays as in sharedArrays:
    // {"req": {"titl": title}, "pad": <arrays>}.
    static QByteArray requestBesideSharedArrays(const QByteArray& title, int levels);
    // A keyed archive whose object table holds "$null", `text` and the first of `levels` arrays
    // as in sharedArrays.
    static QByteArray archiveBesideSharedArrays(const QByteArray& text, int levels);

private:
    std::vector<QByteArray> m_objects; // encoded, references as 4-byte indexes
};

// Record blobs of the usernoted database.
struct UsernotedBlob {
    // {"req": {"titl", "body", "subt"}} with only the non-empty texts, plus some filler keys the
    // reader must ignore (padding them to about padTo bytes).
    static QByteArray request(const QString& title, const QString& body, const QString& subtitle = {}, int padTo = 0);
    // {"req": <data: keyed archive holding the strings>} with optional top-level "titl" / "subt".
    static QByteArray archivedRequest(const QStringList& strings, const QString& topTitle = {}, const QString& topSubtitle = {});
    // Any top-level dictionary.
    static QByteArray dictionary(bc::PropertyList dict);
};

class UsernotedDbBuilder {
public:
    // Creates the folders, the database in WAL mode and its tables; keeps the connection open
    // (so its writes stay in the -wal file) until close().
    explicit UsernotedDbBuilder(QString path);
    ~UsernotedDbBuilder();
    UsernotedDbBuilder(const UsernotedDbBuilder&) = delete;
    UsernotedDbBuilder& operator=(const UsernotedDbBuilder&) = delete;

    void addApp(qint64 appId, const std::optional<QString>& identifier);
    void addRecord(qint64 recId, qint64 appId, const std::optional<QByteArray>& data, double deliveredDate);
    void begin();
    void commit();
    // Closes the connection; as the last connection it checkpoints and removes the -wal file.
    void close();
    sqlite3* handle() const { return m_db; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    sqlite3* m_db = nullptr;
};

// A large usernoted database for the benchmarks: 40 apps and `records` ordinary records of about
// 1.5 KB each, record i (from 1) delivered at deliveredAt(i). Returns the path.
QString writeLargeUsernotedDb(const QString& path, int records, const std::function<double(int)>& deliveredAt);

// The archived notification object of the legacy database.
struct LegacyBlob {
    static QByteArray notification(const std::optional<QString>& title, const std::optional<QString>& body,
        const std::optional<double>& delivered, KeyedArchiveBuilder::Ref style = KeyedArchiveBuilder::Ref::Uid);
};

class LegacyDbBuilder {
public:
    // Creates the database (rollback journal, as the legacy store uses) with its tables.
    explicit LegacyDbBuilder(QString path);
    ~LegacyDbBuilder();
    LegacyDbBuilder(const LegacyDbBuilder&) = delete;
    LegacyDbBuilder& operator=(const LegacyDbBuilder&) = delete;

    void addApp(qint64 appId, const std::optional<QString>& bundleId);
    void addNotification(qint64 noteId, qint64 appId, const std::optional<QByteArray>& encodedData);
    void close();
    sqlite3* handle() const { return m_db; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    sqlite3* m_db = nullptr;
};

// Where the system keeps its databases under the home folder.
QString usernotedPathInHome();
QString legacyFolderInHome();

} // namespace bctest
