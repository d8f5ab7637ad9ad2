#include "capture/ReadOnlyDatabase.h"

#include <QFile>
#include <sqlite3.h>

namespace bc {

ReadOnlyDatabase::ReadOnlyDatabase(const QString& path)
{
    if (path.isEmpty())
        return;
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    // Read-only and without the create flag: a missing file stays missing, and the connection
    // can neither write the database nor checkpoint or remove its log when it closes.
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
