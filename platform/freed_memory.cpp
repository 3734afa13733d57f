#include "platform/freed_memory.h"

// Any C library header says which library it is; without one __GLIBC__ is
// not defined yet and the calls below would silently go.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kuvo {

void MapLargeBlocksOnTheirOwn() {
#if defined(__GLIBC__)
  // A fixed threshold also keeps the library from moving it.
  constexpr int kLargeBlock = 1 << 20;
  mallopt(M_MMAP_THRESHOLD, kLargeBlock);
#endif
}

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace kuvo
