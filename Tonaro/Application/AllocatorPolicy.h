#pragma once

#include <cstddef>

namespace tonaro {

// How the C library's allocator serves the desktop program through a long session. Every file opened and
// every file of a library scan passes through blocks of megabytes that live for that one file: the
// spectrogram, the software rasteriser's copy of its texture, the scan's spectrograms. Left to itself, glibc
// raises its mapping threshold to the largest block freed so far, so from the second file on such blocks are
// cut from the heaps, which keep and split freed space instead of returning it: resident memory creeps up
// file after file and scan after scan. With a fixed threshold each large block is mapped on its own and
// unmapped when freed.
class AllocatorPolicy {
  public:
    // Blocks of at least this many bytes get a mapping of their own.
    static constexpr size_t mappedBlockThreshold = size_t(1) << 20;

    // Fixes the threshold; called at the start of main. False when the C library refused.
    static bool apply();
    // Returns the free pages inside the heaps to the system; for when an analysis or a scan has ended and
    // freed its buffers.
    static void releaseFreePages();
};

} // namespace tonaro
