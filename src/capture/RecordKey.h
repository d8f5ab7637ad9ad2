#pragma once
// The key of one record of a system notification database, kept beside a read cursor's id (see
// IdCursor) as a short text. It holds the record's own uuid where the database keeps one: no
// other record shares it, in that database or in any other, and where both keys compared hold
// one, it alone decides. Beside it, what the archive knows the record by: its delivery date, or,
// for a legacy note without a date of its own, the digest of its texts; a row that gives no record
// has the digest of its bytes. Those can repeat in another database (a database made anew whose
// note at the cursor's id is an undated note of the same app and texts), and decide only where a
// record has no uuid. A database that holds no record at the cursor's id, or a record of another
// key, is not the database the cursor was counted in.

#include <QByteArray>
#include <QString>
#include <optional>

namespace bc {

class RecordKey {
public:
    // What a read found at its cursor's id, before it trusts the cursor.
    enum class Found : quint8 {
        same,        // the record the cursor names: the read goes on from the cursors
        unkeyed,     // the cursor has no key (saved by an earlier version, or a fallback id)
        withoutUuid, // the cursor's key has no uuid where the record has one (an earlier version's key)
        none,        // no record of that id
        other,       // another record holds that id
    };
    // Whether a read checks its cursor before it trusts it: the program always does; a benchmark
    // leaves the check out to measure what it costs.
    enum class Check : quint8 { cursor, leftOut };

    // The longest uuid a key takes (a real one has 16 bytes); a longer value is none.
    static constexpr int kMaxUuidBytes = 64;

    // keyAtId: the key of the record at the cursor's id, nullopt when there is none. A key of the
    // uuid alone (byUuid) serves where the cursor's key holds a uuid.
    static Found compare(const QString& cursorKey, const std::optional<QString>& keyAtId);

    // A record delivered at `seconds` (since 2001), written so that it reads back as the same number.
    static QString delivered(double seconds, const QByteArray& uuid = {});
    // The date of a key made by delivered(); nullopt for any other key.
    static std::optional<double> deliveredOf(const QString& key);
    // A usernoted row whose date is no finite number.
    static QString withoutDate(const QByteArray& uuid = {});
    // A legacy note without a date of its own, by the digest of its texts (NoteTexts).
    static QString texts(const QByteArray& digest, const QByteArray& uuid = {});
    // A row that gives no record, by the bytes read of it.
    static QString bytes(const QByteArray& bytes, const QByteArray& uuid = {});
    // A record known by its uuid alone: enough to compare with a key that holds a uuid.
    static QString byUuid(const QByteArray& uuid);
    // The uuid a key holds; empty when it holds none.
    static QByteArray uuidOf(const QString& key);

private:
    static QString withUuid(QString key, const QByteArray& uuid);
};

} // namespace bc
