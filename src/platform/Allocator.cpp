#include "platform/Allocator.h"

#include <cstdlib> // defines __GLIBC__ with the GNU C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bc {

void Allocator::keepFreedMemory()
{
#if defined(__GLIBC__)
    // Blocks up to 32 MB (the most the C library takes) come from the heap, and up to 64 MB free
    // at its top stay there. Fixed values also end the library's own adjustments, which follow
    // the last large block freed and so decide differently from one read to the next.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace bc
