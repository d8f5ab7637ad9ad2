#pragma once
// A read position by id in a system notification database: the highest id read, and the key of
// the record that carries it there. The id alone is only a number: a database made anew, restored
// or replaced numbers its records again, and a number says nothing of which one it is. The key
// says which record the id was counted at, so that a read can check that the database still
// holds it before it goes on from there. What a key says is the reader's business; here it is text.

#include <QString>

namespace bc {

struct IdCursor {
    qint64 id = 0;  // 0: nothing read yet
    QString key;    // empty: not known (a cursor an earlier version saved, or a fallback)

    bool operator==(const IdCursor&) const = default;

    // Moves to `other` when it lies further on, or names the same id with a key where this has none.
    void advanceTo(const IdCursor& other)
    {
        if (other.id > id || (other.id == id && key.isEmpty()))
            *this = other;
    }
};

} // namespace bc
