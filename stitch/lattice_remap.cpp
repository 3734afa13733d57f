// The lattice kernel: positions interpolated between lattice nodes as the
// samples are read, eight samples (one cell row) at a time. Luma and both
// chroma planes share the work of positioning where they share a map.
//
// Per sample: position p (in 1/128 sample) clamped into the lens's part of
// the plane, x = p >> 7, fx = p & 127 (and y, fy likewise), then
//   value = ((s00 (128 - fx) + s01 fx) (128 - fy) + (s10 (128 - fx) + s11 fx) fy + 8192) >> 14
// so flat areas keep their exact value. The vector build (AVX2,
// lattice_remap_avx2.cpp) computes exactly the same numbers.
#include <algorithm>
#include <cmath>

#include "stitch/lattice_maps.h"
#include "stitch/lattice_remap_internal.h"
#include "stitch/lattice_remap_row.h"
#include "stitch/remap_avx2.h"

namespace kuvo::stitch {
namespace {

inline float Position(float p0, float p1, int lane) {
  return std::fma(static_cast<float>(lane), (p1 - p0) * kLatticeLaneStep, p0);
}

template <int kPlanes>
void SampleCellPlain(const LatticeLens& lens, const LatticeCellRow& cell, const LatticePlaneSet& planes,
                     uint8_t out[2][kLatticeStep]) {
  const int stride = planes.sourceStride;
  for (int lane = 0; lane < kLatticeStep; ++lane) {
    float px = cell.exactX ? cell.exactX[lane] : Position(cell.x0, cell.x1, lane);
    float py = cell.exactY ? cell.exactY[lane] : Position(cell.y0, cell.y1, lane);
    px = std::min(std::max(px, lens.loX), lens.hiX);
    py = std::min(std::max(py, lens.loY), lens.hiY);
    const int ix = static_cast<int>(px), iy = static_cast<int>(py);
    const int fx = ix & 127, gx = 128 - fx;
    const int fy = iy & 127, gy = 128 - fy;
    const ptrdiff_t at = static_cast<ptrdiff_t>(iy >> 7) * stride + (ix >> 7);
    for (int c = 0; c < kPlanes; ++c) {
      const uint8_t* s = planes.source[c] + at;
      const int top = s[0] * gx + s[1] * fx;
      const int bottom = s[stride] * gx + s[stride + 1] * fx;
      out[c][lane] = static_cast<uint8_t>((top * gy + bottom * fy + 8192) >> 14);
    }
  }
}

template <int kPlanes>
void RowPlain(const LatticePlane& plane, const LatticePlaneSet& planes, int y) {
  RemapLatticeRowWith(plane, y, [&](const LatticeLens& lens, const LatticeCellRow& cell, const LatticeCellTarget& target) {
    uint8_t samples[2][kLatticeStep];
    SampleCellPlain<kPlanes>(lens, cell, planes, samples);
    for (int c = 0; c < kPlanes; ++c) PutLanes(samples[c], target, planes.destination[c]);
  });
}

}  // namespace

void RemapLatticeRowPlain(const LatticePlane& plane, const LatticePlaneSet& planes, int y) {
  if (planes.count == 2) RowPlain<2>(plane, planes, y);
  else RowPlain<1>(plane, planes, y);
}

namespace {

using RowFunction = void (*)(const LatticePlane&, const LatticePlaneSet&, int);

void RemapPlaneRows(const LatticePlane& plane, const LatticePlaneSet& rowStarts, const int* destinationStrides, int rowBegin,
                    int rowEnd, RowFunction row) {
  rowEnd = std::min(rowEnd, plane.height);
  for (int y = rowBegin; y < rowEnd; ++y) {
    LatticePlaneSet planes = rowStarts;
    for (int c = 0; c < planes.count; ++c) planes.destination[c] += static_cast<ptrdiff_t>(y) * destinationStrides[c];
    row(plane, planes, y);
  }
}

}  // namespace

LatticeKernel BestLatticeKernel() {
  static const LatticeKernel best = [] {
    return HaveAvx2() ? LatticeKernel::kAvx2 : LatticeKernel::kPlain;
  }();
  return best;
}

void RemapLatticeRowsWith(const LatticeMaps& maps, const SourcePicture& source, const DestinationPicture& destination,
                          int rowBegin, int rowEnd, LatticeKernel kernel) {
  kernel = std::min(kernel, BestLatticeKernel());
  const RowFunction row = kernel == LatticeKernel::kAvx2 ? RemapLatticeRowAvx2 : RemapLatticeRowPlain;
  const int lumaStride[1] = {destination.strides[0]};
  const LatticePlaneSet luma{1, {source.planes[0], nullptr}, source.strides[0], {destination.planes[0], nullptr}};
  RemapPlaneRows(maps.luma, luma, lumaStride, rowBegin, rowEnd, row);
  const int chromaBegin = rowBegin / 2, chromaEnd = (rowEnd + 1) / 2;
  if (source.strides[1] == source.strides[2]) {
    const int strides[2] = {destination.strides[1], destination.strides[2]};
    const LatticePlaneSet chroma{2, {source.planes[1], source.planes[2]}, source.strides[1],
                          {destination.planes[1], destination.planes[2]}};
    RemapPlaneRows(maps.chroma, chroma, strides, chromaBegin, chromaEnd, row);
    return;
  }
  for (int c = 1; c < 3; ++c) {
    const int strides[1] = {destination.strides[c]};
    const LatticePlaneSet one{1, {source.planes[c], nullptr}, source.strides[c], {destination.planes[c], nullptr}};
    RemapPlaneRows(maps.chroma, one, strides, chromaBegin, chromaEnd, row);
  }
}

void RemapLatticeRows(const LatticeMaps& maps, const SourcePicture& source, const DestinationPicture& destination,
                      int rowBegin, int rowEnd) {
  RemapLatticeRowsWith(maps, source, destination, rowBegin, rowEnd, BestLatticeKernel());
}

}  // namespace kuvo::stitch
