// The lattice kernel: positions interpolated between lattice nodes as the
// samples are read, eight samples (one cell row) at a time. Luma and both
// chroma planes share the work of positioning where they share a map.
//
// Per sample: position p (in 1/128 sample) clamped into the lens's part of
// the plane, x = p >> 7, fx = p & 127 (and y, fy likewise), then
//   value = ((s00 (128 - fx) + s01 fx) (128 - fy) + (s10 (128 - fx) + s11 fx) fy + 8192) >> 14
// so flat areas keep their exact value. The vector path computes exactly
// the same numbers as the plain one.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "stitch/lattice_maps.h"
#include "stitch/lattice_remap_internal.h"
#include "stitch/remap_avx2.h"

namespace kuvo::stitch {
namespace {

constexpr int kStep = kLatticeStep;
static_assert(kStep == 8, "one cell row is one vector of eight samples");
constexpr float kLaneStep = 1.0f / kStep;

// Planes sampled at the same positions: luma alone, or both chroma planes.
struct PlaneSet {
  int count;
  const uint8_t* source[2];
  int sourceStride;
  uint8_t* destination[2];  // start of the destination row
};

// Positions of one cell row: the two nodes around it, already taken to the
// row, or the cell's exact positions.
struct CellRow {
  float x0, y0, x1, y1;
  const float* exactX = nullptr;  // eight positions when the cell is bent
  const float* exactY = nullptr;
};

inline float Position(float p0, float p1, int lane) {
  return std::fma(static_cast<float>(lane), (p1 - p0) * kLaneStep, p0);
}

void SampleCellPlain(const LatticeLens& lens, const CellRow& cell, const PlaneSet& planes, uint8_t out[2][kStep]) {
  const int stride = planes.sourceStride;
  for (int lane = 0; lane < kStep; ++lane) {
    float px = cell.exactX ? cell.exactX[lane] : Position(cell.x0, cell.x1, lane);
    float py = cell.exactY ? cell.exactY[lane] : Position(cell.y0, cell.y1, lane);
    px = std::min(std::max(px, lens.loX), lens.hiX);
    py = std::min(std::max(py, lens.loY), lens.hiY);
    const int ix = static_cast<int>(px), iy = static_cast<int>(py);
    const int fx = ix & 127, gx = 128 - fx;
    const int fy = iy & 127, gy = 128 - fy;
    const ptrdiff_t at = static_cast<ptrdiff_t>(iy >> 7) * stride + (ix >> 7);
    for (int c = 0; c < planes.count; ++c) {
      const uint8_t* s = planes.source[c] + at;
      const int top = s[0] * gx + s[1] * fx;
      const int bottom = s[stride] * gx + s[stride + 1] * fx;
      out[c][lane] = static_cast<uint8_t>((top * gy + bottom * fy + 8192) >> 14);
    }
  }
}

__attribute__((target("avx2,fma"))) void SampleCellAvx2(const LatticeLens& lens, const CellRow& cell,
                                                        const PlaneSet& planes, uint8_t out[2][kStep]) {
  const __m256 lanes = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  __m256 px, py;
  if (cell.exactX) {
    px = _mm256_loadu_ps(cell.exactX);
    py = _mm256_loadu_ps(cell.exactY);
  } else {
    px = _mm256_fmadd_ps(lanes, _mm256_set1_ps((cell.x1 - cell.x0) * kLaneStep), _mm256_set1_ps(cell.x0));
    py = _mm256_fmadd_ps(lanes, _mm256_set1_ps((cell.y1 - cell.y0) * kLaneStep), _mm256_set1_ps(cell.y0));
  }
  px = _mm256_min_ps(_mm256_max_ps(px, _mm256_set1_ps(lens.loX)), _mm256_set1_ps(lens.hiX));
  py = _mm256_min_ps(_mm256_max_ps(py, _mm256_set1_ps(lens.loY)), _mm256_set1_ps(lens.hiY));
  const __m256i ix = _mm256_cvttps_epi32(px);
  const __m256i iy = _mm256_cvttps_epi32(py);
  const __m256i m127 = _mm256_set1_epi32(127);
  const __m256i c128 = _mm256_set1_epi32(128);
  const __m256i fx = _mm256_and_si256(ix, m127);
  const __m256i fy = _mm256_and_si256(iy, m127);
  const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(iy, 7), _mm256_set1_epi32(planes.sourceStride)),
                                          _mm256_srai_epi32(ix, 7));
  // Bytes (128 - fx, fx, 128 - fx, fx) against (s00, s01, s10, s11), then
  // words (128 - fy, fy) against the two row sums. The byte product takes
  // its second operand signed, so the samples go in less 128 and the sum
  // gets 128 << 14 back.
  __m256i wx = _mm256_or_si256(_mm256_sub_epi32(c128, fx), _mm256_slli_epi32(fx, 8));
  wx = _mm256_or_si256(wx, _mm256_slli_epi32(wx, 16));
  const __m256i wy = _mm256_or_si256(_mm256_sub_epi32(c128, fy), _mm256_slli_epi32(fy, 16));
  const __m256i lowWord = _mm256_set1_epi32(0xFFFF);
  const __m256i round = _mm256_set1_epi32(8192 + (128 << 14));
  const __m256i toSigned = _mm256_set1_epi32(static_cast<int>(0x80808080u));
  for (int c = 0; c < planes.count; ++c) {
    const int* top = reinterpret_cast<const int*>(planes.source[c]);
    const int* bottom = reinterpret_cast<const int*>(planes.source[c] + planes.sourceStride);
    const __m256i t = _mm256_i32gather_epi32(top, offset, 1);
    const __m256i b = _mm256_i32gather_epi32(bottom, offset, 1);
    const __m256i quad = _mm256_or_si256(_mm256_and_si256(t, lowWord), _mm256_slli_epi32(b, 16));
    const __m256i rows = _mm256_maddubs_epi16(wx, _mm256_xor_si256(quad, toSigned));
    const __m256i v = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(rows, wy), round), 14);
    const __m256i words = _mm256_packus_epi32(v, v);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const uint32_t low = static_cast<uint32_t>(_mm256_extract_epi32(bytes, 0));
    const uint32_t high = static_cast<uint32_t>(_mm256_extract_epi32(bytes, 4));
    std::memcpy(out[c], &low, 4);
    std::memcpy(out[c] + 4, &high, 4);
  }
}

// Lanes [first, end) of a cell's samples into the row at column x, plain or
// mixed by weights (one per lane, from lane `first` on).
inline void Put(const uint8_t* samples, int first, int end, const uint8_t* weights, uint8_t* row) {
  if (!weights) {
    std::memcpy(row, samples + first, end - first);
    return;
  }
  for (int i = first; i < end; ++i) {
    const int w = weights[i - first];
    row[i - first] = static_cast<uint8_t>((samples[i] * w + row[i - first] * (256 - w) + 128) >> 8);
  }
}

template <bool kVector>
void RemapRow(const LatticePlane& plane, const PlaneSet& planes, int y) {
  const int r = y / kStep;
  const float t = static_cast<float>(y % kStep) * kLaneStep;
  const int cellRowOffset = (y % kStep) * kStep;
  for (uint32_t i = plane.rowRuns[y]; i < plane.rowRuns[y + 1]; ++i) {
    const LatticeRun& run = plane.runs[i];
    const LatticeLens& lens = plane.lenses[run.lens];
    const size_t rowA = static_cast<size_t>(r) * lens.columns;
    const size_t rowB = rowA + lens.columns;
    auto node = [&](const std::vector<float>& v, int k) { return v[rowA + k] + (v[rowB + k] - v[rowA + k]) * t; };
    const uint8_t* weights = run.weights >= 0 ? plane.weights.data() + run.weights : nullptr;
    const int kFirst = run.x0 / kStep, kLast = (run.x1 - 1) / kStep;
    CellRow cell;
    cell.x1 = node(lens.x, kFirst);
    cell.y1 = node(lens.y, kFirst);
    for (int k = kFirst; k <= kLast; ++k) {
      cell.x0 = cell.x1;
      cell.y0 = cell.y1;
      cell.x1 = node(lens.x, k + 1);
      cell.y1 = node(lens.y, k + 1);
      const int32_t exact = lens.exactCell[rowA + k];
      cell.exactX = exact >= 0 ? lens.exactX.data() + exact + cellRowOffset : nullptr;
      cell.exactY = exact >= 0 ? lens.exactY.data() + exact + cellRowOffset : nullptr;
      uint8_t samples[2][kStep];
      if (kVector) SampleCellAvx2(lens, cell, planes, samples);
      else SampleCellPlain(lens, cell, planes, samples);
      const int x = k * kStep;
      const int first = std::max(run.x0, x) - x;
      const int end = std::min(run.x1, x + kStep) - x;
      for (int c = 0; c < planes.count; ++c)
        Put(samples[c], first, end, weights ? weights + (x + first - run.x0) : nullptr, planes.destination[c] + x + first);
    }
  }
}

void RemapPlaneRows(const LatticePlane& plane, const PlaneSet& rowStarts, const int* destinationStrides, int rowBegin,
                    int rowEnd, bool vector) {
  rowEnd = std::min(rowEnd, plane.height);
  for (int y = rowBegin; y < rowEnd; ++y) {
    PlaneSet planes = rowStarts;
    for (int c = 0; c < planes.count; ++c) planes.destination[c] += static_cast<ptrdiff_t>(y) * destinationStrides[c];
    if (vector) RemapRow<true>(plane, planes, y);
    else RemapRow<false>(plane, planes, y);
  }
}

}  // namespace

void RemapLatticeRowsWith(const LatticeMaps& maps, const SourcePicture& source, const DestinationPicture& destination,
                          int rowBegin, int rowEnd, bool vector) {
  vector = vector && HaveAvx2();
  const int lumaStride[1] = {destination.strides[0]};
  const PlaneSet luma{1, {source.planes[0], nullptr}, source.strides[0], {destination.planes[0], nullptr}};
  RemapPlaneRows(maps.luma, luma, lumaStride, rowBegin, rowEnd, vector);
  const int chromaBegin = rowBegin / 2, chromaEnd = (rowEnd + 1) / 2;
  if (source.strides[1] == source.strides[2]) {
    const int strides[2] = {destination.strides[1], destination.strides[2]};
    const PlaneSet chroma{2, {source.planes[1], source.planes[2]}, source.strides[1],
                          {destination.planes[1], destination.planes[2]}};
    RemapPlaneRows(maps.chroma, chroma, strides, chromaBegin, chromaEnd, vector);
    return;
  }
  for (int c = 1; c < 3; ++c) {
    const int strides[1] = {destination.strides[c]};
    const PlaneSet one{1, {source.planes[c], nullptr}, source.strides[c], {destination.planes[c], nullptr}};
    RemapPlaneRows(maps.chroma, one, strides, chromaBegin, chromaEnd, vector);
  }
}

void RemapLatticeRows(const LatticeMaps& maps, const SourcePicture& source, const DestinationPicture& destination,
                      int rowBegin, int rowEnd) {
  RemapLatticeRowsWith(maps, source, destination, rowBegin, rowEnd, true);
}

}  // namespace kuvo::stitch
