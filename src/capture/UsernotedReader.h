#pragma once
// Reads the usernoted service's notification database: the records delivered since a cursor,
// decoded into notifications, a page at a time. One read opens its own read-only connection and
// closes it before it returns; the caller keeps the cursor and moves it past what it stored.

#include "capture/KeyedArchive.h"
#include "capture/ReadPaging.h"
#include "capture/RecordKey.h"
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
        // A row that cannot be placed: its id is not an integer (recId means nothing; delivered
        // does), or its date is not a finite number (delivered means nothing; recId does).
        enum class Fault : quint8 { None, Id, Date };
        qint64 recId = 0;
        double delivered = 0; // seconds since 2001, exactly as stored
        QByteArray uuid;      // the record's own, where the database keeps one (RecordKey)
        std::optional<CapturedNotification> record;
        Fault fault = Fault::None;
    };
    // Takes one page of rows; returning false ends the read there.
    using PageHandler = std::function<bool(QList<Row>& page)>;
    using DisplayName = std::function<QString(const QString& bundleId)>;
    struct Result {
        QList<CapturedNotification> records; // in the order of the rows
        bool opened = false;                 // whether the database opened at all
    };
    // What a read learned of the database besides its rows. Everything but recordCount and
    // failure is in place before the first page is handed over.
    struct Report {
        // Why the read did not start, when it did not: the record at the cursor could not be
        // checked (a writer's lock, a damaged page), or a statement could not be prepared. Nothing
        // was read and the cursors stand: the next read checks again.
        QString notStarted;
        // What the read found at the cursor's record id (nullopt: the cursor has none, and its
        // time goes alone; or the lookup failed, and nothing was read). Anything but `same`
        // means the database may not be the one the cursors were counted in (made anew,
        // restored, replaced): the read went from the database's start within its reach, as
        // without cursors, and `startedFrom` is the cursor it went by.
        std::optional<RecordKey::Found> cursorCheck;
        UsernotedCursor startedFrom;
        std::optional<qint64> recordCount; // every record of the database, when it could count
        // SQLite's text when a statement failed and ended the read early (out of memory, a damaged
        // page); empty when the read went to its end or the caller stopped it. Known after the read.
        QString failure;

        bool readFromTheStart() const { return cursorCheck && *cursorCheck != RecordKey::Found::same; }
    };

    // Rows per page: what is decoded together (on several threads) and handed over at once.
    static constexpr int kPageRows = ReadPaging::kRows;
    static constexpr double kNever = std::numeric_limits<double>::infinity();
    static constexpr double kNoReach = -std::numeric_limits<double>::infinity();

    // First checks the cursor: with a record id, the database must hold the record of its key at
    // that id. Without it (nothing there, another record, or no key) the read goes as without
    // cursors: from `unseenSince` (the reach of a read without cursors; from the first record when
    // it is not a finite time), or from the cursor's time where that is earlier, and says so in
    // the report. A check that could not be made reads nothing, and says why in the report.
    // Then reads, in this order:
    // - the records not yet seen that are dated before the cursor's time minus 2 s: ids above
    //   its record id (when it has one), dated at or after `unseenSince`, in the order of their
    //   ids (the order the database received them);
    // - the rows delivered after the cursor's time minus 2 s (after 0 when that time is not
    //   above 0), oldest first, leaving out rows processed before: those at exactly the
    //   cursor's time whose ids are in its set, and those below that time (the overlap read
    //   again for records committed late), up to its passedUntil, or dated after `now` whose ids
    //   are not above its record id;
    // - the rows above its record id (all, without one) whose dates are no finite numbers, as
    //   rows with a fault, ascending ids.
    // A row whose id is not an integer has a place only by its date: it comes once, as a row
    // with a fault, when it is dated after the cursor's time and not after `now`, and is left
    // out otherwise. A cursor time beyond `now` counts as `now`. A blob larger than a property
    // list may be is never fetched: its row reads as one without a blob. A page ends at paging's
    // rows or blob bytes, whichever comes first. Returns whether the database opened; a
    // missing or unreadable database hands over nothing. The rows are read, and displayName
    // called, on a thread of the reader's own; onPage runs on the calling thread. With a report
    // given, the read also counts every record of the database.
    static bool read(const QString& path, const UsernotedCursor& from, double now, double unseenSince,
        KeyedArchive::Screening screening, const DisplayName& displayName, const PageHandler& onPage,
        const ReadPaging& paging, Report* report, RecordKey::Check check);
    // The same, every record at once.
    static Result read(const QString& path, const UsernotedCursor& from, double now, KeyedArchive::Screening screening,
        const DisplayName& displayName, double unseenSince = kNoReach);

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
