#pragma once
// A connection to an outside party's SQLite database (the system's notification databases),
// opened read-only for one read and closed when it goes out of scope. The file is never created,
// written or checkpointed, and its write-ahead log is never removed. Only a regular file is
// opened: anything else named like the database (a FIFO, a device, a socket) is left alone, with
// one warning line per path for the run.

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

    // Whether path names a regular file (after symbolic links), asked without opening it. A path
    // that exists but is neither a regular file nor a folder is reported once per run as a
    // warning; a missing path or a folder is no database and is not reported.
    static bool isRegularFile(const QString& path);

private:
    sqlite3* m_db = nullptr;
};

} // namespace bc
