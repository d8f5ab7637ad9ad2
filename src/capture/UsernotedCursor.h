#pragma once
// Where reading the usernoted database stands: the delivery time of the newest row processed,
// the record ids processed at exactly that time, and the highest record id processed.
// Processed means stored in the archive, found there already, or knowingly left out (an app
// that is excluded, a row without text or with a blob beyond the size bound, a row whose id or
// date cannot be read, a record older than the retention period); nothing a failed insert left
// behind.

#include "store/IdCursor.h"

#include <QByteArray>
#include <QSet>
#include <QString>

namespace bc {

struct UsernotedCursor {
    double timestamp = 0; // seconds since 2001
    QSet<qint64> recIds;
    // The highest record id processed; 0 when none is known. Rows above it are read whatever
    // their date (within the reader's reach): a record delivered while the program was away can
    // carry a date before the time cursor.
    qint64 recId = 0;
    // The key of the record at recId (RecordKey); empty when not known. A read trusts these
    // cursors only where the database holds that record.
    QString recKey;
    // Rows delivered up to this time whose ids are not above recId were processed, also above
    // `timestamp`: set when a time cursor found ahead of the clock is taken back to the newest
    // record archived, so that what was processed after that record (and deleted since, or left
    // out) is not read again. 0: no such rows beyond those below `timestamp`.
    double passedUntil = 0;

    // Moves past one processed row, whether it gave a record or not (a row without text, or one
    // that cannot be archived, is passed as well and never read again). The time never moves past
    // `now`: a record dated in the future would hide everything delivered before its date. Rows
    // below the time (the overlap that every read takes in again, records dated before it) leave
    // it alone.
    // `uuid` is the row's own, where the database keeps one: the record-id cursor's key holds it.
    void pass(qint64 rowId, double delivered, const QByteArray& uuid, double now);
    // A row whose date is not a number has its place by its id alone: the record-id cursor
    // moves past it.
    void passUndated(qint64 rowId, const QByteArray& uuid);
    // A row whose id is not an integer: only the time moves past it (the id set cannot name it).
    void passUnidentified(double delivered, double now);
    // This cursor with its time no later than `now`, for a cursor taken from a record dated in
    // the future, or before the clock was set back.
    UsernotedCursor notAfter(double now) const;
    IdCursor recCursor() const { return { recId, recKey }; }

    bool operator==(const UsernotedCursor&) const = default;

private:
    // Moves the time; whether the row joined the ids at the newest time.
    bool passTime(double delivered, double now);
};

} // namespace bc
