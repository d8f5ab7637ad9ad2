#pragma once
// Reads the usernoted service's notification database: the records delivered since a time
// cursor, decoded into notifications. One read opens its own read-only connection and closes it
// before it returns; the caller keeps the cursors.

#include "capture/KeyedArchive.h"
#include "store/CapturedNotification.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <utility>

struct sqlite3;

namespace bc {

class UsernotedReader {
public:
    struct Result {
        QList<CapturedNotification> records; // oldest delivery first
        QList<double> deliveredDates;        // the exact delivery time of each record
        // Newest delivery time of every row read at or after the cursor (rows without text
        // included), and the record ids at exactly that time; `since` and empty when none.
        double maxTime = 0;
        QSet<qint64> idsAtMax;
        bool opened = false; // whether the database opened at all
    };
    using DisplayName = std::function<QString(const QString& bundleId)>;

    // Reads the records delivered after since - 2 s (after 0 when since is not above 0). Rows at
    // exactly `since` whose ids are in `seenAtSince` are skipped. Rows whose blob gives neither
    // title nor body yield no record but still count for maxTime. A missing or unreadable
    // database gives an empty result with maxTime == since.
    static Result read(const QString& path, double since, const QSet<qint64>& seenAtSince,
        KeyedArchive::Screening screening, const DisplayName& displayName);

    // Title and body of a record blob (either may be empty).
    static std::pair<QString, QString> decodeBlob(const QByteArray& blob,
        KeyedArchive::Screening screening = KeyedArchive::Screening::Full);

    // The bundle identifier of an app number on an open connection; "app_id_<n>" when unknown.
    static QString lookupAppIdentifier(sqlite3* db, qint64 appId);
    static QString unresolvedIdentifier(qint64 appId);
    // The last non-empty dot-separated piece of an identifier, or the identifier itself.
    static QString lastPiece(const QString& bundleId);
};

} // namespace bc
