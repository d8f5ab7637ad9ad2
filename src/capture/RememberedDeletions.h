#pragma once
// The archive remembers the records the user deleted, so that no read of a system database
// archives them again. A remembered deletion is kept while a database could hand its record back,
// and forgotten once none can.

#include <QString>

namespace bc {

class CofraStore;

class RememberedDeletions {
public:
    // Forgets each remembered deletion whose record neither database holds any more: the usernoted
    // database no record with its id and delivery date, the legacy database no note with its id
    // (its dates lie inside the notes' archives: any note with the id keeps the deletion; an
    // undated note's deletion only the legacy database can hold). A database is asked only as it
    // is now: one that is there but cannot be read (no Full Disk Access, a damaged file) might hold
    // anything, and so might one that is missing but was read before (moved, on a disk not
    // mounted, being restored): then nothing is forgotten. Only a database the archive never read
    // holds nothing while it is missing. Blocking: run it off the main thread. Returns how many
    // deletions were forgotten.
    static qsizetype forgetUnreachable(CofraStore& store, const QString& usernotedPath, const QString& legacyPath);
};

} // namespace bc
