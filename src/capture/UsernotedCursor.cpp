#include "capture/UsernotedCursor.h"

#include <algorithm>

namespace bc {

void UsernotedCursor::pass(qint64 rowId, double delivered, bool hasRecord, double now)
{
    if (hasRecord)
        recId = std::max(recId, rowId);
    if (delivered > now) {
        // Taken now; the id cursor keeps it from being taken again while its date lies ahead.
        if (timestamp < now) {
            timestamp = now;
            recIds.clear();
        }
        return;
    }
    if (delivered > timestamp) {
        timestamp = delivered;
        recIds = { rowId };
    } else if (delivered == timestamp) {
        recIds.insert(rowId);
    }
}

UsernotedCursor UsernotedCursor::notAfter(double now) const
{
    if (timestamp <= now)
        return *this;
    return UsernotedCursor { now, {}, recId, passedUntil };
}

} // namespace bc
