#pragma once
// Checks that a property list stays within PropertyList's limits on nesting, on the number of
// objects the reader would build and on the text it would copy, before the reader sees it. The
// checks read the bytes as they lie, count each object once however often it is referenced,
// build nothing and never recurse, so they hold on any input and cost what the bytes hold.

#include <QByteArray>

namespace bc {

class PropertyListLimits {
public:
    // Whether the bytes (binary or XML, as the reader decides) stay within the limits. Binary
    // lists whose structure cannot be read, or whose objects refer to themselves, fail too: the
    // reader would refuse them anyway.
    static bool withinLimits(const QByteArray& bytes);

    static bool binaryWithinLimits(const QByteArray& bytes);
    static bool xmlWithinLimits(const QByteArray& bytes);
};

} // namespace bc
