#include "capture/ReadOnlyDatabase.h"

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

ReadOnlyDatabase::~ReadOnlyDatabase()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

} // namespace bc
