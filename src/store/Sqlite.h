#pragma once
// A thin RAII statement over the SQLite C API, shared by the archive and the system readers.

#include <QByteArray>
#include <QString>
#include <sqlite3.h>

namespace bc::sql {

class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }

    // Binding to or reading from a statement that did not prepare does nothing / reads NULL.
    void bind(int index, const QString& text);
    void bind(int index, double value) { if (m_stmt) sqlite3_bind_double(m_stmt, index, value); }
    void bindInt(int index, int value) { if (m_stmt) sqlite3_bind_int(m_stmt, index, value); }
    void bindInt64(int index, sqlite3_int64 value) { if (m_stmt) sqlite3_bind_int64(m_stmt, index, value); }
    void bindNull(int index) { if (m_stmt) sqlite3_bind_null(m_stmt, index); }
    void bindBlob(int index, const QByteArray& bytes);

    // SQLITE_ROW, SQLITE_DONE or an error code (SQLITE_MISUSE when the statement did not prepare).
    int step();

    QString text(int column) const;          // NULL reads as ""
    QByteArray blob(int column) const;
    double real(int column) const { return m_stmt ? sqlite3_column_double(m_stmt, column) : 0.0; }
    int int32(int column) const { return m_stmt ? sqlite3_column_int(m_stmt, column) : 0; }
    sqlite3_int64 int64(int column) const { return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0; }
    bool isNull(int column) const { return !m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Runs statements without results; returns the SQLite result code.
int exec(sqlite3* db, const char* sql);

} // namespace bc::sql
