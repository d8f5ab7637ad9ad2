#pragma once
// Reads the usernoted service's notification database: the records delivered since a cursor,
// decoded into notifications, a page at a time. One read opens its own read-only connection and
// closes it before it returns; the caller keeps the cursor and moves it past what it stored.

#include "capture/KeyedArchive.h"
#include "capture/UsernotedCursor.h"
#include "store/CapturedNotification.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

struct sqlite3;

namespace bc {

class UsernotedReader {
public:
    // One row read; a row whose blob gives neither title nor body has no record.
    struct Row {
        qint64 recId = 0;
        double delivered = 0; // seconds since 2001, exactly as stored
        std::optional<CapturedNotification> record;
    };
    // Takes one page of rows, oldest delivery first; returning false ends the read there.
    using PageHandler = std::function<bool(QList<Row>& page)>;
    using DisplayName = std::function<QString(const QString& bundleId)>;
    struct Result {
        QList<CapturedNotification> records; // oldest delivery first
        bool opened = false;                 // whether the database opened at all
    };

    // Rows per page: what is decoded together (on several threads) and handed over at once.
    static constexpr int kPageRows = 4096;
    static constexpr double kNever = std::numeric_limits<double>::infinity();

    // Reads the rows delivered after the cursor's time minus 2 s (after 0 when that time is not
    // above 0), oldest first, leaving out rows processed before: those at exactly the cursor's
    // time whose ids are in its set, and those below that time (the overlap read again for
    // records committed late), up to its passedUntil, or dated after `now` whose ids are not above
    // its record id. A
    // cursor time beyond `now` counts as `now`. Returns whether the database opened; a missing or
    // unreadable database hands over nothing. The rows are read, and displayName called, on a
    // thread of the reader's own; onPage runs on the calling thread. With recordCount given, the
    // read also counts every record of the database there (left empty when it cannot).
    static bool read(const QString& path, const UsernotedCursor& from, double now, KeyedArchive::Screening screening,
        const DisplayName& displayName, const PageHandler& onPage, int pageRows = kPageRows,
        std::optional<qint64>* recordCount = nullptr);
    // The same, every record at once.
    static Result read(const QString& path, const UsernotedCursor& from, double now, KeyedArchive::Screening screening,
        const DisplayName& displayName);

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
