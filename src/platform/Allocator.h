#pragma once
// How the process's memory allocator treats memory it has freed.

namespace bc {

class Allocator {
public:
    // Keeps freed memory in the process for reuse (up to tens of megabytes) instead of handing it
    // back to the system at once, and serves large blocks from that memory too. A large page of
    // the archive (100,000 rows are some 35 MB of rows and texts) is read, shown and let go again
    // and again; memory handed back has to be faulted in page by page at the next read, which on
    // some machines costs more than the read itself. Call once, first thing in main(); a no-op
    // where the C library has no such settings.
    static void keepFreedMemory();
};

} // namespace bc
