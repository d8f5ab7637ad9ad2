#include "capture/ReadOnlyDatabase.h"

#include "capture/RecordKey.h"
#include "store/Sqlite.h"

#include <QDebug>
#include <QFile>
#include <QSet>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>

namespace bc {

bool ReadOnlyDatabase::isRegularFile(const QString& path)
{
    // stat() does not open: a FIFO's open would wait for a writer.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    if (S_ISREG(st.st_mode))
        return true;
    // A folder stands for "no database" (the legacy folder without a database file in it).
    if (S_ISDIR(st.st_mode))
        return false;
    static std::mutex mutex;
    static QSet<QString> reported;
    bool first = false;
    {
        std::lock_guard lock(mutex);
        first = !reported.contains(path);
        if (first)
            reported.insert(path);
    }
    if (first)
        qWarning().noquote() << "Not read as a database, not a regular file:" << path;
    return false;
}

ReadOnlyDatabase::ReadOnlyDatabase(const QString& path)
{
    if (path.isEmpty() || !isRegularFile(path))
        return;
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    // Read-only and without the create flag: a missing file stays missing, and the connection
    // can neither write the database nor checkpoint or remove its log when it closes. The engine
    // opens its files without blocking (store/Sqlite.cpp), should the file have been replaced
    // since the check.
    const int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        return;
    }
    m_db = db;
}

QByteArray ReadOnlyDatabase::TableShape::withUuid(const char* statement) const
{
    static const QByteArray uuid = "CASE WHEN typeof(uuid) = 'blob' AND length(uuid) <= "
        + QByteArray::number(RecordKey::kMaxUuidBytes) + " THEN uuid END";
    return QByteArray(statement).replace("{uuid}", hasUuid ? uuid : QByteArrayLiteral("NULL"));
}

std::optional<ReadOnlyDatabase::TableShape> ReadOnlyDatabase::shapeOf(const char* table, const char* idColumn) const
{
    // The names are the program's own, never outside input. The pragmas themselves, not their
    // table-valued forms, which cost a virtual table on every new connection: five times as much.
    const QByteArray name(table);
    sql::Statement columns(m_db, QByteArray("PRAGMA table_info(" + name + ")").constData());
    TableShape shape;
    bool idIsTheKey = false;
    int keyColumns = 0;
    int rc;
    // cid, name, type, notnull, dflt_value, pk
    while ((rc = columns.step()) == SQLITE_ROW) {
        const QString column = columns.text(1);
        shape.hasUuid = shape.hasUuid || column.compare(QLatin1String("uuid"), Qt::CaseInsensitive) == 0;
        if (columns.int64(5) > 0) {
            ++keyColumns;
            idIsTheKey = column.compare(QLatin1String(idColumn), Qt::CaseInsensitive) == 0
                && columns.text(2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        }
    }
    if (rc != SQLITE_DONE)
        return std::nullopt;
    if (idIsTheKey && keyColumns == 1) {
        // Declared so, the column is the row id unless an index keeps the key (a descending key, a
        // table without row ids). seq, name, unique, origin, partial
        sql::Statement indexes(m_db, QByteArray("PRAGMA index_list(" + name + ")").constData());
        shape.integerIds = true;
        while ((rc = indexes.step()) == SQLITE_ROW)
            if (indexes.text(3) == QLatin1String("pk"))
                shape.integerIds = false;
        if (rc != SQLITE_DONE)
            return std::nullopt;
    }
    return shape;
}

ReadOnlyDatabase::~ReadOnlyDatabase()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

} // namespace bc
