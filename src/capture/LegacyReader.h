#pragma once
// Reads the legacy notification database (the first ".db" file of the NotificationCenter folder in
// Application Support): its app table and the rows added after a note-id cursor, each holding a
// keyed archive of the notification. Every read opens its own read-only connection.

#include "capture/ReadPaging.h"
#include "capture/RecordKey.h"
#include "store/CapturedNotification.h"
#include "store/IdCursor.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

struct sqlite3;

namespace bc {

class LegacyReader {
public:
    using AppNames = QHash<qint64, QString>;
    using DisplayName = std::function<QString(const QString& bundleId)>;
    // One note read: with a record when its archive gave a title or a body.
    struct Row {
        qint64 noteId = 0;
        QByteArray uuid; // the note's own, where the database keeps one (RecordKey)
        std::optional<CapturedNotification> record;
        // The archive gave no delivery date: the record is dated when it was read.
        bool undated = false;
        // Without a record: the key of the bytes of its archive as read (none when they were too
        // many to read), which are all that tells the row apart.
        QString unreadableKey;

        // The note's key, for a cursor that stops at it (RecordKey).
        QString key() const;
    };
    // Takes one page of rows, in ascending note id; returning false ends the read there.
    using PageHandler = std::function<bool(QList<Row>& page)>;

    // What a read learned of the database besides its rows, in place before the first page.
    struct Report {
        // Why the read did not start, when it did not: the note at the cursor could not be checked
        // (a writer's lock, a damaged page), or the database's tables could not be read. Nothing
        // was read and the cursor stands: the next read checks again.
        QString notStarted;
        // The app table the notes were read with, from the same snapshot.
        AppNames appNames;
        // What the read found at the cursor's note id (nullopt: a cursor of 0, nothing to check;
        // or the lookup failed, and nothing was read).
        // Anything but `same` means the database may not be the one the cursor was counted in
        // (made anew, restored, replaced): the read went from its first note.
        std::optional<RecordKey::Found> cursorCheck;
        // Rows whose note id is not an integer: they have no place after any cursor and are
        // never read. Counted only where the table lets a note id be something else.
        qint64 unusableIds = 0;
        // SQLite's text when the statement failed and ended the read early; empty otherwise.
        // Known after the read.
        QString failure;

        bool readFromTheStart() const { return cursorCheck && *cursorCheck != RecordKey::Found::same; }
    };

    // The path of the first regular file whose name ends in ".db" (case counts) in the folder's
    // listing; the folder's own path when there is none.
    static QString databasePath(const QString& folder);

    // app_id -> bundle identifier from app_info (rows without an identifier skipped, a later row of
    // an app replacing an earlier one); empty when the database does not open or the statement fails.
    static AppNames loadAppNames(const QString& path);

    // The rows after the note-id cursor, ascending, a page at a time (a page ends at paging's rows
    // or blob bytes); a cursor whose note the database does not hold (none of that id, another
    // one, or a cursor without a key) counts as 0, and the read goes from the first note; one whose
    // note could not be checked reads nothing. The notes' apps come from the app table of the same
    // snapshot. Note ids and app numbers are 64-bit, as the database stores them; a row whose note
    // id is not an integer is left out, and a blob larger than a property list may be is never
    // fetched (its row reads as one without a blob, and without a record).
    // Returns whether the database opened.
    static bool read(const QString& path, const IdCursor& since, const DisplayName& displayName, const QDateTime& now,
        const PageHandler& onPage, const ReadPaging& paging, Report* report, RecordKey::Check check);
    // The records, every row at once.
    static QList<CapturedNotification> read(const QString& path, const IdCursor& since, const DisplayName& displayName,
        const QDateTime& now);

    // One row's keyed archive as a notification; nullopt when the archive lacks the expected
    // structure or carries neither title nor body. Without a resolvable delivery date the
    // notification is dated `now` (and `undated`, when given, is set).
    static std::optional<CapturedNotification> decode(const QByteArray& blob, qint64 noteId, qint64 appId,
        const AppNames& appNames, const DisplayName& displayName, const QDateTime& now, bool* undated = nullptr);
};

} // namespace bc
