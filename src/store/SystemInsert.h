#pragma once
// What a read of a system database stores: its records, one at a time, inside a write
// transaction of the caller's. A dated record is known by its source id and its delivery date; a
// legacy note without a date of its own by its note id and its texts. The user's deletions are
// remembered by the same keys (see CofraStore), and no record they name is stored again.

#include "store/CapturedNotification.h"
#include "store/Sqlite.h"

#include <optional>

namespace bc {

class SystemInsert {
public:
    // What became of one record.
    enum class Outcome {
        added,   // a row was added
        present, // archived already, or deleted
        failed,  // a statement failed
    };

    // A row without a source id: a live capture, an undated legacy note, or a dated record whose
    // source id another row holds.
    static constexpr const char* kInsertWithoutSourceId =
        "INSERT INTO notifications (system_note_id, bundle_id, app_name, title, body, timestamp)\n"
        "VALUES (NULL, ?, ?, ?, ?, ?);";

    // earlierRowsEnd: the last row an earlier version wrote (0: none).
    SystemInsert(sqlite3* db, qint64 earlierRowsEnd);

    // Whether every statement prepared; store() needs them all.
    bool ok() const;

    // undated: the record is a legacy note without a date of its own (it is dated when it is read).
    Outcome store(const CapturedNotification& n, bool undated);

private:
    // Each step either settles what becomes of the record, or finds nothing that does (nullopt)
    // and the next step goes on.
    using Settled = std::optional<Outcome>;

    Outcome storeDated(const CapturedNotification& n);
    Outcome storeUndated(const CapturedNotification& n);

    Settled deletedOrStoredWithoutItsId(qint64 sourceId, double timestamp);
    Settled storeUnderItsId(const CapturedNotification& n, double timestamp);
    Settled holderHasItsDate(qint64 sourceId, double timestamp);
    // texts: the note's NoteTexts::digest(), taken once per note.
    Settled undatedNoteIsKnown(qint64 noteId, const QByteArray& texts);
    Settled earlierRowIsItsOwn(qint64 noteId, const QByteArray& texts);
    Settled earlierDeletionHasItsId(qint64 noteId);
    std::optional<qint64> storeWithoutItsId(const CapturedNotification& n);
    bool rememberDated(qint64 sourceId, double timestamp, qint64 row);
    bool rememberUndated(qint64 noteId, const QByteArray& texts, qint64 row);

    sqlite3* m_db;
    qint64 m_earlierRowsEnd;
    sql::Statement m_knownDated;
    sql::Statement m_keyed;
    sql::Statement m_holderTime;
    sql::Statement m_knownUndated;
    sql::Statement m_earlierHolder;
    sql::Statement m_earlierDeletion;
    sql::Statement m_unkeyed;
    sql::Statement m_rememberDated;
    sql::Statement m_rememberUndated;
};

} // namespace bc
