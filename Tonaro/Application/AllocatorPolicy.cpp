#include "Tonaro/Application/AllocatorPolicy.h"

#include <malloc.h>

namespace tonaro {

bool AllocatorPolicy::apply() {
    // Setting the threshold also ends glibc's raising of it.
    const bool mapped = mallopt(M_MMAP_THRESHOLD, static_cast<int>(mappedBlockThreshold)) == 1;
    const bool heaps = mallopt(M_ARENA_MAX, heapLimit) == 1;
    return mapped && heaps;
}

void AllocatorPolicy::releaseFreePages() {
    malloc_trim(0);
}

} // namespace tonaro
