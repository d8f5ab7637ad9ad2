#pragma once
// A connection to an outside party's SQLite database (the system's notification databases),
// opened read-only for one read and closed when it goes out of scope. The file is never created,
// written or checkpointed, and its write-ahead log is never removed. Only a regular file is
// opened: anything else named like the database (a FIFO, a device, a socket) is left alone, with
// one warning line per path for the run.

#include <QByteArray>
#include <QString>
#include <limits>
#include <optional>

struct sqlite3;

namespace bc {

class ReadOnlyDatabase {
public:
    explicit ReadOnlyDatabase(const QString& path);
    ~ReadOnlyDatabase();
    ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
    ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }

    // What a read needs to know of a table, from the schema of the snapshot it reads: SQLite has
    // parsed it already to run the read, so asking costs no page read, and it describes the very
    // file read (one copied over the database in place may be shaped otherwise).
    struct TableShape {
        bool hasUuid = false;   // the table has a `uuid` column
        // The id column is the table's INTEGER PRIMARY KEY (its row id): every id is an integer.
        bool integerIds = false;

        // A statement with "{uuid}" put in place of the row's uuid: a blob no longer than a record
        // key takes (RecordKey), else NULL; always NULL where the table has no such column.
        QByteArray withUuid(const char* statement) const;
    };
    // nullopt when the schema could not be read (a writer's lock, a damaged page): SQLite's text is
    // in the connection's error message then. A missing table has neither column.
    std::optional<TableShape> shapeOf(const char* table, const char* idColumn) const;

    // Whether path names a regular file (after symbolic links), asked without opening it. A path
    // that exists but is neither a regular file nor a folder is reported once per run as a
    // warning; a missing path or a folder is no database and is not reported.
    static bool isRegularFile(const QString& path);

private:
    sqlite3* m_db = nullptr;
};

} // namespace bc
