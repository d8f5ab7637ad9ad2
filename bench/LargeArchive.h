#pragma once
// A large archive for the benchmarks: a year of notifications from 80 apps, some pinned, written
// straight through SQLite in one transaction into an archive that a CofraStore has created.

#include "platform/Clock.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <random>
#include <sqlite3.h>
#include <vector>

namespace bcbench {

// Fills the archive at `path` (its schema made already) with `rows` rows, `pinned` of them
// pinned at random, the newest at the current time. Returns that time in seconds since 2001.
inline double writeLargeArchive(const QString& path, int rows, int pinned)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO notifications (system_note_id, bundle_id, app_name, title, body, timestamp, pinned)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &ins, nullptr);
    std::mt19937 rng(42);
    const double now = bc::Clock::system().now2001();
    const double start = now - 365 * 86400.0;
    std::uniform_int_distribution<int> pinPick(0, rows - 1);
    std::vector<bool> isPinned(rows, false);
    for (int i = 0; i < pinned && i < rows;) {
        const int k = pinPick(rng);
        if (!isPinned[k]) {
            isPinned[k] = true;
            ++i;
        }
    }
    for (int i = 0; i < rows; ++i) {
        const int app = static_cast<int>(rng() % 80);
        const QByteArray bundle = "com.example.app" + QByteArray::number(app);
        const QByteArray name = "App " + QByteArray::number(app);
        const QByteArray title = "Message " + QByteArray::number(i);
        const QByteArray body = "Body of notification " + QByteArray::number(i) + " with some ordinary text in it.";
        if (i % 2)
            sqlite3_bind_int(ins, 1, i);
        else
            sqlite3_bind_null(ins, 1);
        sqlite3_bind_text(ins, 2, bundle.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 4, title.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 5, body.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(ins, 6, start + (now - start) * i / rows);
        sqlite3_bind_int(ins, 7, isPinned[i] ? 1 : 0);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    return now;
}

} // namespace bcbench
