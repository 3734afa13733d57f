#include "stitch/map_building.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace kuvo::stitch {
namespace {

// Maps of a 4K frame are tens of megabytes written once in a burst; with
// 4 KB pages, faulting them in costs as much as computing them.
constexpr size_t kHugePage = 2 << 20;

MapEntry* AllocateEntries(size_t count) {
  const size_t bytes = (count * sizeof(MapEntry) + kHugePage - 1) / kHugePage * kHugePage;
  void* memory = nullptr;
  if (posix_memalign(&memory, kHugePage, bytes) != 0) return nullptr;
#ifdef MADV_HUGEPAGE
  madvise(memory, bytes, MADV_HUGEPAGE);
#endif
  return static_cast<MapEntry*>(memory);
}

}  // namespace

void EntryStorageDeleter::operator()(MapEntry* entries) const { std::free(entries); }

bool AllocatePlaneMap(const Orientation& o, uint8_t emptyValue, PlaneMap* map) {
  try {
    map->width = o.TurnedWidth();
    map->height = o.TurnedHeight();
    map->emptyValue = emptyValue;
    map->firstRow = 0;
    map->rowCount = map->height;
    map->entries.reset(AllocateEntries(map->size()));
    map->capacity = map->entries ? map->size() : 0;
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
  o.Turn(first + count - 1, o.height - 1, &bx, &by);
  band.x = std::min(ax, bx);
  band.y = std::min(ay, by);
  band.width = std::abs(bx - ax) + 1;
  band.height = std::abs(by - ay) + 1;
  band.weightsAlongX = o.rotation == 0 || o.rotation == 180;
  // Weights follow the turned rows or columns.
  band.weights.resize(count);
  const bool reversed = o.rotation == 180 || o.rotation == 270;
  for (int i = 0; i < count; ++i) band.weights[i] = weights[reversed ? count - 1 - i : i];
  band.entries.resize(static_cast<size_t>(band.width) * band.height);
  return band;
}

}  // namespace kuvo::stitch
