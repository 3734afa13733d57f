#include "stitch/remap.h"

#include <algorithm>

#include "stitch/parallel_for.h"
#include "stitch/remap_avx2.h"

namespace kuvo::stitch {
namespace {

constexpr int kStripRows = 16;

inline uint8_t Sample(const uint8_t* plane, int stride, const MapEntry& e) {
  const uint8_t* p = plane + static_cast<ptrdiff_t>(e.y) * stride + e.x;
  const int fx = e.x1, gx = 256 - fx;
  const int fy = e.y1, gy = 256 - fy;
  const int top = p[0] * gx + p[1] * fx;
  const int bottom = p[stride] * gx + p[stride + 1] * fx;
  return static_cast<uint8_t>((top * gy + bottom * fy + 32768) >> 16);
}

void RemapPlaneRows(const PlaneMap& map, const uint8_t* source, int sourceStride, uint8_t* destination,
                    int destinationStride, int rowBegin, int rowEnd) {
  rowBegin = std::max(rowBegin, map.firstRow);
  rowEnd = std::min(rowEnd, map.firstRow + map.rowCount);
  for (int y = rowBegin; y < rowEnd; ++y) {
    const MapEntry* e = map.entries.get() + static_cast<size_t>(y - map.firstRow) * map.width;
    uint8_t* out = destination + static_cast<ptrdiff_t>(y) * destinationStride;
    if (HaveAvx2()) {
      RemapRowAvx2(e, map.width, map.emptyValue, source, sourceStride, out);
    } else {
      for (int x = 0; x < map.width; ++x)
        out[x] = e[x].x == kEmptyEntry ? map.emptyValue : Sample(source, sourceStride, e[x]);
    }
    for (const BlendBand& band : map.bands) {
      if (y < band.y || y >= band.y + band.height) continue;
      const MapEntry* second = band.entries.data() + static_cast<size_t>(y - band.y) * band.width;
      for (int i = 0; i < band.width; ++i) {
        const int w = band.weightsAlongX ? band.weights[i] : band.weights[y - band.y];
        const int value = second[i].x == kEmptyEntry ? map.emptyValue : Sample(source, sourceStride, second[i]);
        uint8_t& first = out[band.x + i];
        first = static_cast<uint8_t>((value * w + first * (256 - w) + 128) >> 8);
      }
    }
  }
}

}  // namespace

void RemapRows(const StitchMaps& maps, const SourcePicture& source, const DestinationPicture& destination,
               int rowBegin, int rowEnd) {
  RemapPlaneRows(maps.luma, source.planes[0], source.strides[0], destination.planes[0], destination.strides[0],
                 rowBegin, rowEnd);
  for (int c = 1; c < 3; ++c)
    RemapPlaneRows(maps.chroma, source.planes[c], source.strides[c], destination.planes[c],
                   destination.strides[c], rowBegin / 2, (rowEnd + 1) / 2);
}

void RemapFrame(const StitchMaps& maps, const SourcePicture& source, const DestinationPicture& destination,
                int threads) {
  const int strips = (maps.height + kStripRows - 1) / kStripRows;
  ParallelFor(strips, threads, [&](int strip) {
    RemapRows(maps, source, destination, strip * kStripRows, std::min(maps.height, (strip + 1) * kStripRows));
  });
}

}  // namespace kuvo::stitch
