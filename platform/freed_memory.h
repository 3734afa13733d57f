#pragma once
// Handing memory that was freed back to the system. The C library keeps
// freed blocks in its per-thread pools for reuse: after a large video has
// been closed, the engine's decoding threads would leave hundreds of MB
// resident in a window that shows nothing.
namespace kuvo {

// Makes every large block (a video's picture buffers, a photo's pixels) a
// mapping of its own, given back to the system when it is freed. Left to
// itself the C library raises that size after the first large block is
// freed, keeps later ones in its pools and gives back only part of them at
// a trim: a closed 4K video left over 100 MB behind. Call it at start-up,
// before the first large block.
void MapLargeBlocksOnTheirOwn();

// Returns the free pages of every allocation pool to the system. Costs a
// walk over the pools (a few milliseconds): call it after a large release,
// not per frame.
void ReturnFreedMemory();

}  // namespace kuvo
