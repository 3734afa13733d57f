#pragma once
// Handing memory that was freed back to the system. The C library keeps
// freed blocks in its per-thread pools for reuse: after a large video has
// been closed, the engine's decoding threads would leave hundreds of MB
// resident in a window that shows nothing.
namespace kuvo {

// Returns the free pages of every allocation pool to the system. Costs a
// walk over the pools (a few milliseconds): call it after a large release,
// not per frame.
void ReturnFreedMemory();

}  // namespace kuvo
