/*
 * Allocates big write-once buffers and plane maps, and places a band of unturned columns where the
 * turn puts it. AllocateLarge rounds large requests up to whole 2 MB pages and asks for huge
 * pages. AllocatePlaneMap sizes a map's entries through it, and EntryStorageDeleter releases them
 * with std::free.
 */
#include "stitch/map_building.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace kuvo::stitch {
constexpr size_t kHugePage = 2 << 20;

void* AllocateLarge(size_t bytes) {
  // Small buffers gain nothing from huge pages and would waste most of one.
  if (bytes < kHugePage) return std::malloc(bytes ? bytes : 1);
  // Rounding to whole pages lets the advice cover every page: 5 MB becomes 6 MB, three pages.
  bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* memory = nullptr;
  if (posix_memalign(&memory, kHugePage, bytes) != 0) return nullptr;
#ifdef MADV_HUGEPAGE
  // Only advice; its result is ignored, so refused huge pages leave ordinary memory.
  madvise(memory, bytes, MADV_HUGEPAGE);
#endif
  return memory;
}

void EntryStorageDeleter::operator()(MapEntry* entries) const { std::free(entries); }

bool AllocatePlaneMap(const Orientation& o, uint8_t emptyValue, PlaneMap* map) {
  try {
    map->width = o.TurnedWidth();
    map->height = o.TurnedHeight();
    map->emptyValue = emptyValue;
    map->entries.reset(static_cast<MapEntry*>(AllocateLarge(map->size() * sizeof(MapEntry))));
    if (!map->entries) return false;
    map->bands.clear();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

BlendBand MakeColumnBand(const Orientation& o, int first, int count, const uint8_t* weights) {
  BlendBand band;
  int ax, ay, bx, by;
  o.Turn(first, 0, &ax, &ay);
  // Opposite corners of the band turn to opposite corners of its rectangle; min and abs give
  // origin and size for any rotation.
  o.Turn(first + count - 1, o.height - 1, &bx, &by);
  band.x = std::min(ax, bx);
  band.y = std::min(ay, by);
  band.width = std::abs(bx - ax) + 1;
  band.height = std::abs(by - ay) + 1;
  band.weightsAlongX = o.rotation == 0 || o.rotation == 180;
  // Weights follow the turned rows or columns.
  band.weights.resize(count);
  // At 180 and 270 the unturned columns run backwards along the turned axis.
  const bool reversed = o.rotation == 180 || o.rotation == 270;
  for (int i = 0; i < count; ++i) band.weights[i] = weights[reversed ? count - 1 - i : i];
  band.entries.resize(static_cast<size_t>(band.width) * band.height);
  return band;
}

}  // namespace kuvo::stitch
