#pragma once
// Fills an archive database straight through SQLite, in one transaction with one prepared
// statement, for benchmarks that need a large archive quickly. The archive store has made the
// schema before.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>
#include <sqlite3.h>

namespace bcbench {

class ArchiveSeeder {
public:
    explicit ArchiveSeeder(const QString& path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(m_db,
            "INSERT INTO notifications (system_note_id, bundle_id, app_name, title, body, timestamp, pinned)"
            " VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &m_insert, nullptr);
    }
    ~ArchiveSeeder()
    {
        commit();
        sqlite3_close_v2(m_db);
    }
    ArchiveSeeder(const ArchiveSeeder&) = delete;
    ArchiveSeeder& operator=(const ArchiveSeeder&) = delete;

    void insert(std::optional<qint64> noteId, const QByteArray& bundleId, const QByteArray& appName,
        const QByteArray& title, const QByteArray& body, double timestamp2001, bool pinned)
    {
        if (noteId)
            sqlite3_bind_int64(m_insert, 1, *noteId);
        else
            sqlite3_bind_null(m_insert, 1);
        sqlite3_bind_text(m_insert, 2, bundleId.constData(), int(bundleId.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_insert, 3, appName.constData(), int(appName.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_insert, 4, title.constData(), int(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_insert, 5, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(m_insert, 6, timestamp2001);
        sqlite3_bind_int(m_insert, 7, pinned ? 1 : 0);
        sqlite3_step(m_insert);
        sqlite3_reset(m_insert);
    }

    // Ends the transaction; the connection stays open for queries.
    void commit()
    {
        if (!m_insert)
            return;
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3* db() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
};

} // namespace bcbench
