/*
 * Applies precomputed maps to planar 4:2:0 pictures: each destination sample is a bilinear blend
 * of the 2 x 2 source samples at the position its MapEntry names, weighted in 256ths. RemapRows
 * runs luma and then chroma for a range of rows. For each plane set, RemapPlaneRows runs the
 * primary pass over column tiles and only then the blend bands, which mix a second sample into
 * what the primary pass wrote. RemapPrimary chooses the AVX2 kernel at run time or a templated
 * scalar loop. RemapFrame splits the picture into 16-row strips over ParallelFor.
 */
#include "stitch/remap.h"

#include <algorithm>

#include "stitch/parallel_for.h"
#include "stitch/remap_avx2.h"

namespace kuvo::stitch {
namespace {

// Even, so every strip starts on an even row as RemapRows requires.
constexpr int kStripRows = 16;
// Columns remapped for all rows of a call before moving right: the source
// samples one tile reads stay in the cache for its next rows.
constexpr int kTileColumns = 100000;

// p is the top-left source sample; fx and fy weigh the right and lower neighbours out of 256, and
// gx and gy are their complements.
struct Weights {
  const uint8_t* p;
  int fx, gx, fy, gy;
};

inline Weights At(const uint8_t* plane, int stride, const MapEntry& e) {
  // Only x1 and y1 are read; each complement is 256 minus the fraction, so every pair of weights
  // sums to exactly 256.
  return {plane + static_cast<ptrdiff_t>(e.y) * stride + e.x, e.x1, 256 - e.x1, e.y1, 256 - e.y1};
}

inline uint8_t Bilinear(const uint8_t* p, int stride, const Weights& w) {
  const int top = p[0] * w.gx + p[1] * w.fx;
  const int bottom = p[stride] * w.gx + p[stride + 1] * w.fx;
  // Rounds to nearest. For example, top samples 100 and 200 with fx 128 give 38400; with fy 0 that
  // is (9830400 + 32768) >> 16 = 150.
  return static_cast<uint8_t>((top * w.gy + bottom * w.fy + 32768) >> 16);
}

// Planes that share one map: luma alone, or both chroma planes at once.
struct PlaneSet {
  int count;
  const uint8_t* source[2];
  int sourceStride;  // chroma planes share their stride
  uint8_t* destination[2];
  int destinationStride[2];
};

// The plane count and the empty test are fixed at compile time, so maps with no empty entries skip
// the test entirely.
template <int kPlanes, bool kMayBeEmpty>
void RemapPrimaryRow(const PlaneMap& map, const PlaneSet& planes, int y, int x0, int x1) {
  // Entries are row-major, map.width per row.
  const MapEntry* e = map.entries.get() + static_cast<size_t>(y) * map.width;
  const int stride = planes.sourceStride;
  uint8_t* out[kPlanes];
  for (int c = 0; c < kPlanes; ++c)
    out[c] = planes.destination[c] + static_cast<ptrdiff_t>(y) * planes.destinationStride[c];
  for (int x = x0; x < x1; ++x) {
    if (kMayBeEmpty && e[x].x == kEmptyEntry) {
      for (int c = 0; c < kPlanes; ++c) out[c][x] = map.emptyValue;
      continue;
    }
    // One entry, its weights and offset, for every plane that shares it.
    const Weights w = At(planes.source[0], stride, e[x]);
    // The offset found in the first plane is reused for the second, which holds only because both
    // planes share sourceStride.
    const ptrdiff_t at = w.p - planes.source[0];
    for (int c = 0; c < kPlanes; ++c) out[c][x] = Bilinear(planes.source[c] + at, stride, w);
  }
}

void RemapPrimary(const PlaneMap& map, const PlaneSet& planes, int y, int x0, int x1) {
  // The vector kernel makes one pass over the entries per plane and is given pointers already
  // advanced to x0.
  if (HaveAvx2()) {
    const MapEntry* e = map.entries.get() + static_cast<size_t>(y) * map.width;
    for (int c = 0; c < planes.count; ++c)
      RemapRowAvx2(e + x0, x1 - x0, map.emptyValue, planes.source[c], planes.sourceStride,
                   planes.destination[c] + static_cast<ptrdiff_t>(y) * planes.destinationStride[c] + x0);
    return;
  }
  if (planes.count == 2) {
    if (map.mayBeEmpty) RemapPrimaryRow<2, true>(map, planes, y, x0, x1);
    else RemapPrimaryRow<2, false>(map, planes, y, x0, x1);
  } else {
    if (map.mayBeEmpty) RemapPrimaryRow<1, true>(map, planes, y, x0, x1);
    else RemapPrimaryRow<1, false>(map, planes, y, x0, x1);
  }
}

void RemapBands(const PlaneMap& map, const PlaneSet& planes, int y) {
  const int stride = planes.sourceStride;
  // Bands are applied in list order; where two bands cover the same sample, the later one blends
  // over the earlier one's result.
  for (const BlendBand& band : map.bands) {
    if (y < band.y || y >= band.y + band.height) continue;
    const MapEntry* second = band.entries.data() + static_cast<size_t>(y - band.y) * band.width;
    for (int c = 0; c < planes.count; ++c) {
      uint8_t* out = planes.destination[c] + static_cast<ptrdiff_t>(y) * planes.destinationStride[c] + band.x;
      for (int i = 0; i < band.width; ++i) {
        // The weight varies either by column or by row within the band.
        const int w = band.weightsAlongX ? band.weights[i] : band.weights[y - band.y];
        int value = map.emptyValue;
        if (second[i].x != kEmptyEntry) {
          const Weights at = At(planes.source[c], stride, second[i]);
          value = Bilinear(at.p, stride, at);
        }
        // For example, w 64, second sample 200 and primary 100 give (12800 + 19200 + 128) >> 8 =
        // 125.
        out[i] = static_cast<uint8_t>((value * w + out[i] * (256 - w) + 128) >> 8);
      }
    }
  }
}

void RemapPlaneRows(const PlaneMap& map, const PlaneSet& planes, int rowBegin, int rowEnd) {
  // Chroma callers pass (rowEnd + 1) / 2, which can reach past the chroma map's last row.
  rowEnd = std::min(rowEnd, map.height);
  for (int x0 = 0; x0 < map.width; x0 += kTileColumns) {
    const int x1 = std::min(map.width, x0 + kTileColumns);
    for (int y = rowBegin; y < rowEnd; ++y) RemapPrimary(map, planes, y, x0, x1);
  }
  // Bands run only after every tile, because they read the primary values.
  for (int y = rowBegin; y < rowEnd; ++y) RemapBands(map, planes, y);
}

}  // namespace

void RemapRows(const StitchMaps& maps, const SourcePicture& source, const DestinationPicture& destination,
               int rowBegin, int rowEnd) {
  const PlaneSet luma{1, {source.planes[0], nullptr}, source.strides[0], {destination.planes[0], nullptr},
                      {destination.strides[0], 0}};
  RemapPlaneRows(maps.luma, luma, rowBegin, rowEnd);
  // With equal strides, Cb and Cr share one set and each entry is read once for both planes;
  // otherwise each plane goes through the chroma map on its own.
  if (source.strides[1] == source.strides[2]) {
    const PlaneSet chroma{2, {source.planes[1], source.planes[2]}, source.strides[1],
                          {destination.planes[1], destination.planes[2]},
                          {destination.strides[1], destination.strides[2]}};
    // For example, luma rows 16 to 32 give chroma rows 8 to 16; an odd end such as 1081 gives 541.
    RemapPlaneRows(maps.chroma, chroma, rowBegin / 2, (rowEnd + 1) / 2);
    return;
  }
  for (int c = 1; c < 3; ++c) {
    const PlaneSet one{1, {source.planes[c], nullptr}, source.strides[c], {destination.planes[c], nullptr},
                       {destination.strides[c], 0}};
    RemapPlaneRows(maps.chroma, one, rowBegin / 2, (rowEnd + 1) / 2);
  }
}

void RemapFrame(const StitchMaps& maps, const SourcePicture& source, const DestinationPicture& destination,
                int threads) {
  // For example, height 1080 gives 68 strips, the last covering rows 1072 to 1080; the strips'
  // luma and chroma rows never overlap, so the threads write disjoint memory.
  const int strips = (maps.height + kStripRows - 1) / kStripRows;
  ParallelFor(strips, threads, [&](int strip) {
    RemapRows(maps, source, destination, strip * kStripRows, std::min(maps.height, (strip + 1) * kStripRows));
  });
}

}  // namespace kuvo::stitch
