#pragma once
// A connection to an outside party's SQLite database (the system's notification databases),
// opened read-only for one read and closed when it goes out of scope. The file is never created,
// written or checkpointed, and its write-ahead log is never removed.

#include <QString>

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

private:
    sqlite3* m_db = nullptr;
};

} // namespace bc
