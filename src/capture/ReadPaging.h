#pragma once
// How a reader of a system database cuts what it reads into pages: a page is handed over when it
// holds `rows` rows or its blobs add up to `blobBytes`, whichever comes first. The bytes bound a
// page of large records: a few hundred blobs just under the property-list bound would otherwise
// be held at once.

#include <QtGlobal>

namespace bc {

struct ReadPaging {
    static constexpr int kRows = 4096;
    static constexpr qsizetype kBlobBytes = 64 * 1024 * 1024;

    int rows = kRows;
    qsizetype blobBytes = kBlobBytes;

    // Whether a page of `count` rows with `bytes` of blobs is full.
    bool isFull(qsizetype count, qsizetype bytes) const { return count >= rows || bytes >= blobBytes; }
};

} // namespace bc
