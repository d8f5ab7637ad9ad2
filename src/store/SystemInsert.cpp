#include "store/SystemInsert.h"

#include "platform/Time2001.h"
#include "store/NoteTexts.h"

namespace bc {

using sql::Statement;

namespace {

constexpr const char* kInsertUnderSourceId =
    "INSERT OR IGNORE INTO notifications\n"
    "    (system_note_id, bundle_id, app_name, title, body, timestamp)\n"
    "VALUES (?, ?, ?, ?, ?, ?);";

// Steps a statement once and makes it ready for the next use; SQLite's result.
int stepOnce(Statement& st)
{
    const int rc = st.step();
    sqlite3_reset(st.get());
    return rc;
}

// Present when a query finds a row.
std::optional<SystemInsert::Outcome> presentIfFound(Statement& st)
{
    const int rc = stepOnce(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return SystemInsert::Outcome::failed;
    return rc == SQLITE_ROW ? std::optional(SystemInsert::Outcome::present) : std::nullopt;
}

// Bundle id, app name, title and body from parameter `first` on.
void bindTexts(Statement& st, int first, const CapturedNotification& n)
{
    st.bind(first, n.appBundleId);
    st.bind(first + 1, n.appName);
    st.bind(first + 2, n.title);
    st.bind(first + 3, n.body);
}

// An undated note's key: its note id at ?1 and the digest of its texts at ?2.
void bindUndatedKey(Statement& st, qint64 noteId, const QByteArray& texts)
{
    st.bindInt64(1, noteId);
    st.bindBlob(2, texts);
}

} // namespace

SystemInsert::SystemInsert(sqlite3* db, qint64 earlierRowsEnd)
    : m_db(db)
    , m_earlierRowsEnd(earlierRowsEnd)
    , m_knownDated(db, "SELECT 1 FROM source_records WHERE source_id = ?1 AND timestamp = ?2;")
    , m_keyed(db, kInsertUnderSourceId)
    , m_holderTime(db, "SELECT timestamp FROM notifications WHERE system_note_id = ?1;")
    , m_knownUndated(db, "SELECT 1 FROM undated_notes WHERE source_id = ?1 AND texts = ?2;")
    // The row's texts compared as the note's key digests them: a missing text is the empty one.
    , m_earlierHolder(db,
          "SELECT id FROM notifications\n"
          "WHERE system_note_id = ?1 AND id <= ?3 AND note_texts(bundle_id, title, body) = ?2;")
    , m_earlierDeletion(db, "SELECT 1 FROM earlier_deletions WHERE source_id = ?1;")
    , m_unkeyed(db, kInsertWithoutSourceId)
    , m_rememberDated(db, "INSERT INTO source_records (source_id, timestamp, row_id) VALUES (?1, ?2, ?3);")
    , m_rememberUndated(db,
          "INSERT INTO undated_notes (source_id, texts, row_id) VALUES (?1, ?2, ?3);")
{
}

bool SystemInsert::ok() const
{
    for (const Statement* st : { &m_knownDated, &m_keyed, &m_holderTime, &m_knownUndated, &m_earlierHolder,
             &m_earlierDeletion, &m_unkeyed, &m_rememberDated, &m_rememberUndated }) {
        if (!st->ok())
            return false;
    }
    return true;
}

SystemInsert::Outcome SystemInsert::store(const CapturedNotification& n, bool undated)
{
    return undated ? storeUndated(n) : storeDated(n);
}

// One the user deleted, or one archived earlier without its source id, is not stored again. One
// whose source id no row holds is stored under it. One whose source id a row holds with the same
// date is that row's record; with another date it is another notification, stored without its
// source id.
SystemInsert::Outcome SystemInsert::storeDated(const CapturedNotification& n)
{
    const double timestamp = time2001::fromDateTime(n.timestamp);
    if (const Settled known = deletedOrStoredWithoutItsId(n.noteId, timestamp))
        return *known;
    if (const Settled stored = storeUnderItsId(n, timestamp))
        return *stored;
    if (const Settled same = holderHasItsDate(n.noteId, timestamp))
        return *same;
    const std::optional<qint64> row = storeWithoutItsId(n);
    return row && rememberDated(n.noteId, timestamp, *row) ? Outcome::added : Outcome::failed;
}

// An undated legacy note is never stored under its note id, which belongs to the dated records: a
// system record of that id, archived or deleted, is another notification; and a database made
// anew gives the id again to other notes, so the note is known by its id and its texts. An earlier
// version archived such notes under their note id: the row of that id and the note's texts, if
// that version wrote it, is the note's own. A note id whose deletion that version (or a later one
// that knew undated notes by their ids alone) remembered keeps the note out.
SystemInsert::Outcome SystemInsert::storeUndated(const CapturedNotification& n)
{
    const QByteArray texts = NoteTexts::digest(n.appBundleId, n.title, n.body);
    if (const Settled known = undatedNoteIsKnown(n.noteId, texts))
        return *known;
    if (m_earlierRowsEnd > 0) {
        if (const Settled own = earlierRowIsItsOwn(n.noteId, texts))
            return *own;
    }
    if (const Settled deleted = earlierDeletionHasItsId(n.noteId))
        return *deleted;
    const std::optional<qint64> row = storeWithoutItsId(n);
    return row && rememberUndated(n.noteId, texts, *row) ? Outcome::added : Outcome::failed;
}

// Present when source_records holds the key: a deletion, or a row stored without its source id.
SystemInsert::Settled SystemInsert::deletedOrStoredWithoutItsId(qint64 sourceId, double timestamp)
{
    m_knownDated.bindInt64(1, sourceId);
    m_knownDated.bind(2, timestamp);
    return presentIfFound(m_knownDated);
}

// Added when no other row holds the source id.
SystemInsert::Settled SystemInsert::storeUnderItsId(const CapturedNotification& n, double timestamp)
{
    m_keyed.bindInt64(1, n.noteId);
    bindTexts(m_keyed, 2, n);
    m_keyed.bind(6, timestamp);
    if (stepOnce(m_keyed) != SQLITE_DONE)
        return Outcome::failed;
    return sqlite3_changes(m_db) > 0 ? Settled(Outcome::added) : std::nullopt;
}

// Present when the row that holds the source id has the key's date (or none).
SystemInsert::Settled SystemInsert::holderHasItsDate(qint64 sourceId, double timestamp)
{
    m_holderTime.bindInt64(1, sourceId);
    const int rc = m_holderTime.step();
    const bool same = rc == SQLITE_ROW && (m_holderTime.isNull(0) || m_holderTime.real(0) == timestamp);
    sqlite3_reset(m_holderTime.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return Outcome::failed;
    return same ? Settled(Outcome::present) : std::nullopt;
}

// Present when undated_notes holds the note's key: its row, or its deletion.
SystemInsert::Settled SystemInsert::undatedNoteIsKnown(qint64 noteId, const QByteArray& texts)
{
    bindUndatedKey(m_knownUndated, noteId, texts);
    return presentIfFound(m_knownUndated);
}

// Present when an earlier version's row of the note id has the note's app and texts: that row
// takes the note's key, so that its deletion keeps the note out.
SystemInsert::Settled SystemInsert::earlierRowIsItsOwn(qint64 noteId, const QByteArray& texts)
{
    bindUndatedKey(m_earlierHolder, noteId, texts);
    m_earlierHolder.bindInt64(3, m_earlierRowsEnd);
    const int rc = m_earlierHolder.step();
    const qint64 row = rc == SQLITE_ROW ? m_earlierHolder.int64(0) : 0;
    sqlite3_reset(m_earlierHolder.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return Outcome::failed;
    if (rc == SQLITE_DONE)
        return std::nullopt;
    return rememberUndated(noteId, texts, row) ? Outcome::present : Outcome::failed;
}

// Present when an earlier version remembered a deletion of the note id alone.
SystemInsert::Settled SystemInsert::earlierDeletionHasItsId(qint64 noteId)
{
    m_earlierDeletion.bindInt64(1, noteId);
    return presentIfFound(m_earlierDeletion);
}

// The row that now holds the record, stored without its source id; nullopt when that failed.
std::optional<qint64> SystemInsert::storeWithoutItsId(const CapturedNotification& n)
{
    bindTexts(m_unkeyed, 1, n);
    m_unkeyed.bind(5, time2001::fromDateTime(n.timestamp));
    if (stepOnce(m_unkeyed) != SQLITE_DONE)
        return std::nullopt;
    return sqlite3_last_insert_rowid(m_db);
}

// Notes that `row` holds the dated record of that source id and date.
bool SystemInsert::rememberDated(qint64 sourceId, double timestamp, qint64 row)
{
    m_rememberDated.bindInt64(1, sourceId);
    m_rememberDated.bind(2, timestamp);
    m_rememberDated.bindInt64(3, row);
    return stepOnce(m_rememberDated) == SQLITE_DONE;
}

// Notes that `row` holds the undated note of that note id and texts.
bool SystemInsert::rememberUndated(qint64 noteId, const QByteArray& texts, qint64 row)
{
    bindUndatedKey(m_rememberUndated, noteId, texts);
    m_rememberUndated.bindInt64(3, row);
    return stepOnce(m_rememberUndated) == SQLITE_DONE;
}

} // namespace bc
