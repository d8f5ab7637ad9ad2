#include "store/Sqlite.h"

#include <fcntl.h>

namespace bc::sql {

namespace {

// Every file the database engine opens, it opens without blocking. A FIFO or a terminal put
// where a database or its log is expected (the system's databases are outside input) would
// otherwise hold the opening thread in open() or read() until a writer came; without blocking the
// open returns and the read finds no database. Regular files and folders behave the same with
// and without the flag.
using OpenCall = int (*)(const char* path, int flags, int mode);
OpenCall g_engineOpen = nullptr;

int openWithoutBlocking(const char* path, int flags, int mode) { return g_engineOpen(path, flags | O_NONBLOCK, mode); }

// Set up before main(), while the process has one thread and no connection exists.
[[maybe_unused]] const bool g_opensWithoutBlocking = [] {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
        return false;
    g_engineOpen = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
    if (!g_engineOpen)
        return false;
    return vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openWithoutBlocking)) == SQLITE_OK;
}();

} // namespace

Statement::Statement(sqlite3* db, const char* sql)
{
    if (!db || sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

void Statement::bind(int index, const QString& text)
{
    if (!m_stmt)
        return;
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void Statement::bindBlob(int index, const QByteArray& bytes)
{
    if (m_stmt)
        sqlite3_bind_blob(m_stmt, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

int Statement::step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE; }

QString Statement::text(int column) const
{
    if (!m_stmt)
        return QString();
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!p)
        return QString();
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column));
}

QByteArray Statement::blob(int column) const
{
    if (!m_stmt)
        return QByteArray();
    const void* p = sqlite3_column_blob(m_stmt, column);
    const int n = sqlite3_column_bytes(m_stmt, column);
    if (!p || n <= 0)
        return QByteArray();
    return QByteArray(static_cast<const char*>(p), n);
}

int exec(sqlite3* db, const char* sql)
{
    if (!db)
        return SQLITE_MISUSE;
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

} // namespace bc::sql
