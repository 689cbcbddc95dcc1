#include "Tonaro/Application/AllocatorPolicy.h"

#include <malloc.h>

namespace tonaro {

bool AllocatorPolicy::apply() {
    // Setting the threshold also ends glibc's raising of it.
    return mallopt(M_MMAP_THRESHOLD, static_cast<int>(mappedBlockThreshold)) == 1;
}

void AllocatorPolicy::releaseFreePages() {
    malloc_trim(0);
}

} // namespace tonaro
