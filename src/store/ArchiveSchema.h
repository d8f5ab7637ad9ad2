#pragma once
// The archive's tables and indexes, made on every opening (each statement leaves what exists
// alone), and the upgrades of archives that earlier versions of the program wrote.

#include <QString>
#include <optional>

struct sqlite3;

namespace bc {

// Why the archive could not be opened for writing.
struct ArchiveOpenProblem {
    int code = 0;      // the database engine's extended result code
    QString message;   // the engine's text for it

    // The connection's last error.
    static ArchiveOpenProblem of(sqlite3* db);
    // A result code with the engine's text for it.
    static ArchiveOpenProblem of(int rc);
};

class ArchiveSchema {
public:
    // What the archive knows of itself, read at the opening.
    struct Facts {
        // The last row an earlier version wrote (0: none). Such a version archived a legacy note
        // without a date of its own under its note id, dated when it was read.
        qint64 earlierRowsEnd = 0;
    };

    // Adds the SQL functions the archive's statements use to the connection: note_texts(app,
    // title, body), the texts part of an undated legacy note's key (a digest, so that the archive
    // keeps no copy of what the user deleted). SQLite's result.
    static int addFunctions(sqlite3* db);

    // The table of notifications with its indexes, and the pin flag of archives made before it.
    // The first failure that shows the file cannot be written or is damaged: other failures, such
    // as a table of another shape left by an older tool, are passed over.
    static std::optional<ArchiveOpenProblem> createNotifications(sqlite3* db);

    // Whether a result shows that the file cannot be written or is damaged.
    static bool isFileProblem(int rc);

    // The tables of the source records (below), and, once, the upgrade of an archive an earlier
    // version wrote; then reads the facts. SQLite's result.
    static int createSourceRecords(sqlite3* db, Facts& facts);
};

} // namespace bc
