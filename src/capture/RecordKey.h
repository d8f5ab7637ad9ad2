#pragma once
// The key of one record of a system notification database, kept beside a read cursor's id (see
// IdCursor) as a short text. It is what the archive knows the record by: its delivery date, or, for
// a legacy note without a date of its own, the digest of its texts. A row that gives no record has
// the digest of its bytes. A database that holds no record at the cursor's id, or a record of
// another key, is not the database the cursor was counted in.

#include <QByteArray>
#include <QString>
#include <optional>

namespace bc {

class RecordKey {
public:
    // What a read found at its cursor's id, before it trusts the cursor.
    enum class Found : quint8 {
        same,     // the record the cursor names: the read goes on from the cursors
        unkeyed,  // the cursor has no key (saved by an earlier version, or a fallback id)
        none,     // no record of that id
        other,    // another record holds that id
    };
    // Whether a read checks its cursor before it trusts it: the program always does; a benchmark
    // leaves the check out to measure what it costs.
    enum class Check : quint8 { cursor, leftOut };

    // keyAtId: the key of the record at the cursor's id, nullopt when there is none.
    static Found compare(const QString& cursorKey, const std::optional<QString>& keyAtId);

    // A record delivered at `seconds` (since 2001), written so that it reads back as the same number.
    static QString delivered(double seconds);
    // The date of a key made by delivered(); nullopt for any other key.
    static std::optional<double> deliveredOf(const QString& key);
    // A usernoted row whose date is no finite number.
    static QString withoutDate();
    // A legacy note without a date of its own, by the digest of its texts (NoteTexts).
    static QString texts(const QByteArray& digest);
    // A row that gives no record, by the bytes read of it.
    static QString bytes(const QByteArray& bytes);
};

} // namespace bc
