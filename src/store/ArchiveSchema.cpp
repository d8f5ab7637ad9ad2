#include "store/ArchiveSchema.h"

#include "store/NoteTexts.h"
#include "store/Sqlite.h"

#include <QByteArrayView>
#include <initializer_list>
#include <optional>
#include <sqlite3.h>

namespace bc {

using sql::Statement;

namespace {

constexpr const char* kNotifications =
    "CREATE TABLE IF NOT EXISTS notifications (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    system_note_id INTEGER UNIQUE,\n"
    "    bundle_id TEXT,\n"
    "    app_name TEXT,\n"
    "    title TEXT,\n"
    "    body TEXT,\n"
    "    timestamp REAL,\n"
    "    captured_at REAL DEFAULT (strftime('%s','now')),\n"
    "    pinned INTEGER NOT NULL DEFAULT 0\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS idx_timestamp ON notifications(timestamp DESC);\n"
    "CREATE INDEX IF NOT EXISTS idx_bundle ON notifications(bundle_id);";

// Lets the page fetch read the newest rows, pinned first, straight from an index instead of
// sorting the whole table. Created after the pin-flag migration, which it needs.
constexpr const char* kPinnedIndex =
    "CREATE INDEX IF NOT EXISTS idx_pinned_timestamp ON notifications(pinned DESC, timestamp DESC);";

// One app's rows by name (the archive window's app deletion and its header's count) and the
// excluded-apps list's distinct pairs, read from this small index instead of the whole table.
// Created on every opening, so older archives gain it too.
constexpr const char* kAppNameIndex =
    "CREATE INDEX IF NOT EXISTS idx_app_name ON notifications(app_name, bundle_id);";

// The dated records of the system databases that the archive knows apart from its rows' own
// system_note_id: a source id with its delivery date (seconds since 2001), which together tell one
// notification from another (a database made anew starts its ids again, and the two databases'
// ids can meet).
// - row_id NULL: the user deleted the row that held the record; no read archives it again.
// - row_id set: the record is archived in that row without its source id, which another row holds.
constexpr const char* kSourceRecords =
    "CREATE TABLE IF NOT EXISTS source_records (\n"
    "    source_id INTEGER NOT NULL,\n"
    "    timestamp REAL NOT NULL,\n"
    "    row_id INTEGER,\n"
    "    PRIMARY KEY (source_id, timestamp)\n"
    ") WITHOUT ROWID;\n"
    "CREATE INDEX IF NOT EXISTS idx_source_records_row ON source_records(row_id) WHERE row_id IS NOT NULL;";

// The legacy notes without a date of their own (dated when they are read, so their date tells
// nothing): a note id, which a database made anew gives again, with the note's texts (app, title
// and body, as note_texts() digests them), which tell its notes apart. Such a note is archived
// without its note id, which belongs to the dated records.
// - row_id set: the row that holds it.
// - row_id NULL: its row was deleted, by the user or by the retention period (the note would be
//   inside the period again at every read); no read archives it again.
constexpr const char* kUndatedNotes =
    "CREATE TABLE IF NOT EXISTS undated_notes (\n"
    "    source_id INTEGER NOT NULL,\n"
    "    texts BLOB NOT NULL,\n"
    "    row_id INTEGER,\n"
    "    PRIMARY KEY (source_id, texts)\n"
    ") WITHOUT ROWID;\n"
    "CREATE INDEX IF NOT EXISTS idx_undated_notes_row ON undated_notes(row_id) WHERE row_id IS NOT NULL;";

// What the archive knows of itself, by name:
// - earlier_rows_end: the highest row id an earlier version gave. The rows up to it were written
//   by a version that archived a legacy note without a date of its own under its note id, dated
//   when it was read (0: none).
// - undated_notes_by_texts: the undated notes that a version since then knew by their note id
//   alone are known by their texts (see kUndatedByTexts).
constexpr const char* kArchiveFacts =
    "CREATE TABLE IF NOT EXISTS archive_facts (name TEXT PRIMARY KEY, value NOT NULL) WITHOUT ROWID;";

// Note ids that keep out every legacy note without a date of its own that carries them, whatever
// its texts: the deletions that earlier versions remembered by a note id alone. Such a note stays
// out, as it did under them.
constexpr const char* kEarlierDeletions =
    "CREATE TABLE IF NOT EXISTS earlier_deletions (source_id INTEGER PRIMARY KEY);";

// What an earlier version kept to forget deletions by date: the index that found them by date,
// and the time before which it had forgotten them. No deletion is forgotten now, and no read
// refuses a record for its date.
constexpr const char* kNoLongerNeeded =
    "DROP INDEX IF EXISTS idx_source_records_deleted;\n"
    "DELETE FROM archive_facts WHERE name = 'deletions_forgotten_before';";

constexpr const char* kEarlierRowsEnd = "earlier_rows_end";
constexpr const char* kUndatedByTextsDone = "undated_notes_by_texts";

// When this version first opens an archive: the deletions an earlier version remembered, which may
// be of undated notes it archived under their note ids. Noted with the highest row id it gave.
constexpr const char* kNoteEarlierVersion =
    "INSERT OR IGNORE INTO earlier_deletions (source_id)\n"
    "SELECT DISTINCT source_id FROM source_records WHERE row_id IS NULL AND timestamp > -1e999;";

// Versions before this one kept an undated note in source_records under its note id alone, with
// -Infinity for a date. A deletion of one carries no texts: its note id keeps out any undated note
// that carries it, as it did then. A note whose row is there is known by that row's texts.
constexpr const char* kUndatedByTexts =
    "INSERT OR IGNORE INTO earlier_deletions (source_id)\n"
    "SELECT source_id FROM source_records AS s WHERE timestamp = -1e999\n"
    "AND (row_id IS NULL OR NOT EXISTS (SELECT 1 FROM notifications WHERE id = s.row_id));\n"
    "INSERT OR IGNORE INTO undated_notes (source_id, texts, row_id)\n"
    "SELECT s.source_id, note_texts(n.bundle_id, n.title, n.body), s.row_id\n"
    "FROM source_records AS s JOIN notifications AS n ON n.id = s.row_id WHERE s.timestamp = -1e999;\n"
    "DELETE FROM source_records WHERE timestamp = -1e999;";

// note_texts(app, title, body): NoteTexts::digest() of the three texts.
void noteTexts(sqlite3_context* context, int /*argc: 3, as registered*/, sqlite3_value** argv)
{
    const auto utf8 = [&](int i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
        return text ? QByteArrayView(text, sqlite3_value_bytes(argv[i])) : QByteArrayView();
    };
    const QByteArray digest = NoteTexts::digest({ utf8(0), utf8(1), utf8(2) });
    sqlite3_result_blob(context, digest.constData(), int(digest.size()), SQLITE_TRANSIENT);
}

std::optional<double> readFact(sqlite3* db, const char* name)
{
    Statement fact(db, "SELECT value FROM archive_facts WHERE name = ?1;");
    fact.bind(1, QString::fromLatin1(name));
    if (fact.step() != SQLITE_ROW)
        return std::nullopt;
    return fact.real(0);
}

// The highest row id the archive ever gave, kept by AUTOINCREMENT also once the rows are gone; the
// highest there is for a table that lacks it.
qint64 highestRowIdGiven(sqlite3* db)
{
    Statement sequence(db, "SELECT seq FROM sqlite_sequence WHERE name = 'notifications';");
    if (sequence.ok()) {
        const int rc = sequence.step();
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            return rc == SQLITE_ROW ? sequence.int64(0) : 0;
    }
    Statement highest(db, "SELECT COALESCE(MAX(id), 0) FROM notifications;");
    return highest.step() == SQLITE_ROW ? highest.int64(0) : 0;
}

// An upgrade that runs once, in a savepoint of its own: the schema is created outside a
// transaction while another writer holds the archive, and a half-made upgrade would be taken for
// a whole one. Its statements run, then `fact` is noted with `value`; SQLite's result.
int upgradeOnce(sqlite3* db, const char* fact, const char* statements, qint64 value = 1)
{
    if (readFact(db, fact))
        return SQLITE_OK;
    sql::exec(db, "SAVEPOINT upgrade;");
    int rc = sql::exec(db, statements);
    if (rc == SQLITE_OK) {
        Statement note(db, "INSERT INTO archive_facts (name, value) VALUES (?1, ?2);");
        note.bind(1, QString::fromLatin1(fact));
        note.bindInt64(2, value);
        if (const int step = note.step(); step != SQLITE_DONE)
            rc = step;
    }
    if (rc != SQLITE_OK)
        sql::exec(db, "ROLLBACK TO upgrade;");
    sql::exec(db, "RELEASE upgrade;");
    return rc;
}

} // namespace

int ArchiveSchema::addFunctions(sqlite3* db)
{
    return sqlite3_create_function_v2(db, "note_texts", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
        nullptr, &noteTexts, nullptr, nullptr, nullptr);
}

bool ArchiveSchema::isFileProblem(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

ArchiveOpenProblem ArchiveOpenProblem::of(sqlite3* db)
{
    return { sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)) };
}

ArchiveOpenProblem ArchiveOpenProblem::of(int rc) { return { rc, QString::fromUtf8(sqlite3_errstr(rc)) }; }

std::optional<ArchiveOpenProblem> ArchiveSchema::createNotifications(sqlite3* db)
{
    // Taken as the statement fails: a later one sets the connection's error again.
    std::optional<ArchiveOpenProblem> result;
    const auto note = [db, &result](int rc) {
        if (!result && isFileProblem(rc))
            result = ArchiveOpenProblem::of(db);
    };
    note(sql::exec(db, kNotifications));
    sql::exec(db, "PRAGMA optimize;");
    bool hasPinned = false;
    {
        Statement info(db, "PRAGMA table_info(notifications);");
        while (info.step() == SQLITE_ROW) {
            if (info.isNull(1))
                continue;
            if (info.text(1) == QLatin1String("pinned")) {
                hasPinned = true;
                break;
            }
        }
    }
    if (!hasPinned)
        note(sql::exec(db, "ALTER TABLE notifications ADD COLUMN pinned INTEGER NOT NULL DEFAULT 0;"));
    note(sql::exec(db, kPinnedIndex));
    note(sql::exec(db, kAppNameIndex));
    return result;
}

int ArchiveSchema::createSourceRecords(sqlite3* db, Facts& facts)
{
    for (const char* schema : { kSourceRecords, kUndatedNotes, kArchiveFacts, kEarlierDeletions, kNoLongerNeeded }) {
        if (const int rc = sql::exec(db, schema); rc != SQLITE_OK)
            return rc;
    }
    if (const int rc = upgradeOnce(db, kEarlierRowsEnd, kNoteEarlierVersion, highestRowIdGiven(db)); rc != SQLITE_OK)
        return rc;
    if (const int rc = upgradeOnce(db, kUndatedByTextsDone, kUndatedByTexts); rc != SQLITE_OK)
        return rc;
    facts.earlierRowsEnd = qint64(readFact(db, kEarlierRowsEnd).value_or(0));
    return SQLITE_OK;
}

} // namespace bc
