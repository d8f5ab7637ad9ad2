#include "capture/RememberedDeletions.h"

#include "capture/ReadOnlyDatabase.h"
#include "store/CofraStore.h"
#include "store/Sqlite.h"

#include <QFile>
#include <cerrno>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>

namespace bc {

namespace {

// The archive keeps delivery dates to the millisecond.
constexpr double kDateTolerance = 0.001;

// Whether nothing is at the path: no entry, or a folder or other file that is no database. A name
// that cannot be looked at (a folder without access) is not known to be missing.
bool isMissing(const QString& path)
{
    if (ReadOnlyDatabase::isRegularFile(path))
        return false;
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 || errno == ENOENT || errno == ENOTDIR;
}

// Asks one database whether it holds a record: by its id (?1), and by its date (between ?2 and ?3)
// where the statement has those.
class Holder {
public:
    // readBefore: the archive has read records from this database.
    Holder(const QString& path, bool readBefore, const char* statement)
        : m_missing(isMissing(path)), m_readBefore(readBefore), m_db(path), m_lookup(m_db.handle(), statement)
    {
    }

    // Whether the database holds the record; nullopt when it cannot tell.
    std::optional<bool> holds(qint64 id, double timestamp)
    {
        if (m_missing)
            return m_readBefore ? std::nullopt : std::optional(false);
        if (!m_lookup.ok())
            return std::nullopt;
        sqlite3_reset(m_lookup.get());
        m_lookup.bindInt64(1, id);
        if (sqlite3_bind_parameter_count(m_lookup.get()) == 3) {
            m_lookup.bind(2, timestamp - kDateTolerance);
            m_lookup.bind(3, timestamp + kDateTolerance);
        }
        const int rc = m_lookup.step();
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        return std::nullopt;
    }

private:
    bool m_missing;
    bool m_readBefore;
    ReadOnlyDatabase m_db;
    sql::Statement m_lookup;
};

} // namespace

qsizetype RememberedDeletions::forgetUnreachable(CofraStore& store, const QString& usernotedPath,
    const QString& legacyPath)
{
    const QList<SourceRecordKey> remembered = store.deletedSourceRecords();
    if (remembered.isEmpty())
        return 0;
    Holder usernoted(usernotedPath, store.hasReadFrom(SourceDatabase::usernoted),
        "SELECT 1 FROM record WHERE rec_id = ?1 AND delivered_date >= ?2 AND delivered_date <= ?3 LIMIT 1");
    Holder legacy(legacyPath, store.hasReadFrom(SourceDatabase::legacy),
        "SELECT 1 FROM notifications WHERE note_id = ?1 LIMIT 1");
    QList<SourceRecordKey> unreachable;
    for (const SourceRecordKey& key : remembered) {
        // A record that cannot be told missing from a database keeps its deletion.
        if (!key.isUndated() && usernoted.holds(key.sourceId, key.timestamp) != false)
            continue;
        if (legacy.holds(key.sourceId, key.timestamp) == false)
            unreachable.append(key);
    }
    if (unreachable.isEmpty() || !store.forgetDeletedSourceRecords(unreachable))
        return 0;
    return unreachable.size();
}

} // namespace bc
