#pragma once
// Fills an archive database straight through SQLite, in one transaction with one prepared
// statement, for benchmarks that need a large archive quickly. The archive store has made the
// schema before.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>
#include <random>
#include <sqlite3.h>
#include <vector>

#include "platform/Clock.h"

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

// A large archive: a year of notifications from `apps` apps, with `pinned` rows pinned at random.
// Every second row carries a record id, as the system database's rows do. Returns the newest
// row's time (seconds since 2001).
inline double seedLargeArchive(const QString& path, int rows, int pinned, int apps = 80)
{
    ArchiveSeeder seeder(path);
    std::mt19937 rng(42);
    const double now = bc::Clock::system().now2001();
    const double start = now - 365 * 86400.0;
    std::uniform_int_distribution<int> pinPick(0, rows - 1);
    std::vector<bool> isPinned(rows, false);
    for (int i = 0; i < pinned;) {
        const int k = pinPick(rng);
        if (!isPinned[k]) {
            isPinned[k] = true;
            ++i;
        }
    }
    for (int i = 0; i < rows; ++i) {
        const int app = static_cast<int>(rng() % apps);
        seeder.insert(i % 2 ? std::optional<qint64>(i) : std::nullopt, "com.example.app" + QByteArray::number(app),
            "App " + QByteArray::number(app), "Message " + QByteArray::number(i),
            "Body of notification " + QByteArray::number(i) + " with some ordinary text in it.",
            start + (now - start) * i / rows, isPinned[i]);
    }
    return now;
}

} // namespace bcbench
