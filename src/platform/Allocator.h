#pragma once
// How the process's memory allocator keeps and returns memory it has freed.

namespace bc {

class Allocator {
public:
    // Fixes the allocator's thresholds instead of letting it move them after the last large block
    // freed: blocks up to 32 MB (the most the C library takes) come from its heaps instead of
    // memory mapped for each of them, and up to 64 MB free at the top of a heap stay there. A
    // page of the archive read again and again (after each capture, pin or deletion) reuses the
    // memory of the last one instead of faulting fresh pages in, and the allocator decides the
    // same way from one read to the next. What a large page leaves behind is handed back by
    // returnFreePagesOnceQuiet(). Call once, first thing in main(); a no-op where the C library
    // has no such settings.
    static void fixMmapAndTrimThresholds();
    // Hands the free pages of every heap back to the system once nothing large has been let go
    // for kQuietMs. The heaps keep what they freed (within and beside the memory still in use, in
    // one heap per thread that allocated), so after a large amount of memory is let go the
    // process would go on holding it. Handing it back takes milliseconds on a thread of Qt's
    // shared pool and holds each heap's lock in turn, so that any thread allocating from that
    // heap meanwhile waits: it runs once, after a burst of changes and the main thread's work on
    // them, not in the middle of it. Call from any thread after letting go of something large;
    // needs the application object and its event loop.
    static void returnFreePagesOnceQuiet();
    static constexpr int kQuietMs = 1000;
};

} // namespace bc
