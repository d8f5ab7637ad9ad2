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
    // (its dates lie inside the notes' archives: any note with the id keeps the deletion). A
    // database that is missing holds nothing; one that is there but cannot be read (no Full Disk
    // Access, a damaged file) might hold anything, and then nothing is forgotten. Blocking: run it
    // off the main thread. Returns how many deletions were forgotten.
    static qsizetype forgetUnreachable(CofraStore& store, const QString& usernotedPath, const QString& legacyPath);
};

} // namespace bc
