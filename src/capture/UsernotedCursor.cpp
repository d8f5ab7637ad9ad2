#include "capture/UsernotedCursor.h"

#include "capture/RecordKey.h"

#include <algorithm>

namespace bc {

bool UsernotedCursor::passTime(double delivered, double now)
{
    if (delivered > now) {
        // Taken now; the id cursor keeps it from being taken again while its date lies ahead.
        if (timestamp < now) {
            timestamp = now;
            recIds.clear();
        }
        return false;
    }
    if (delivered > timestamp) {
        timestamp = delivered;
        recIds.clear();
        return true;
    }
    return delivered == timestamp;
}

// The key is written only when the id moves: most rows read again lie below it.
void UsernotedCursor::pass(qint64 rowId, double delivered, const QByteArray& uuid, double now)
{
    if (rowId > recId) {
        recId = rowId;
        recKey = RecordKey::delivered(delivered, uuid);
    }
    if (passTime(delivered, now))
        recIds.insert(rowId);
}

void UsernotedCursor::passUndated(qint64 rowId, const QByteArray& uuid)
{
    if (rowId > recId) {
        recId = rowId;
        recKey = RecordKey::withoutDate(uuid);
    }
}

void UsernotedCursor::passUnidentified(double delivered, double now) { passTime(delivered, now); }

UsernotedCursor UsernotedCursor::notAfter(double now) const
{
    if (timestamp <= now)
        return *this;
    return UsernotedCursor { now, {}, recId, recKey, passedUntil };
}

} // namespace bc
