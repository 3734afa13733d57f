#pragma once
// Eight samples of the lattice kernel with AVX2. Include only from files
// compiled for AVX2 and FMA (lattice_remap_avx2.cpp).
#include <immintrin.h>

#include <algorithm>

#include "stitch/lattice_remap_row.h"

namespace kuvo::stitch {
namespace {

// The four samples (s00, s01, s10, s11) around each of eight positions as
// the bytes of one 32-bit lane.
inline __m256i GatherQuads(const uint8_t* source, int stride, __m256i offset) {
  const __m256i t = _mm256_i32gather_epi32(reinterpret_cast<const int*>(source), offset, 1);
  const __m256i b = _mm256_i32gather_epi32(reinterpret_cast<const int*>(source + stride), offset, 1);
  return _mm256_or_si256(_mm256_and_si256(t, _mm256_set1_epi32(0xFFFF)), _mm256_slli_epi32(b, 16));
}

// Eight samples from their quads, as the low 8 bytes of a register:
// (s00, s01, s10, s11) against bytes (128 - fx, fx, 128 - fx, fx), then the
// two row sums against words (128 - fy, fy). The byte product takes its
// second operand signed, so the samples go in less 128 and the sum gets
// 128 << 14 back.
inline __m128i Bilinear(__m256i quad, __m256i wx, __m256i wy) {
  const __m256i round = _mm256_set1_epi32(8192 + (128 << 14));
  const __m256i toSigned = _mm256_set1_epi32(static_cast<int>(0x80808080u));
  const __m256i rows = _mm256_maddubs_epi16(wx, _mm256_xor_si256(quad, toSigned));
  const __m256i v = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(rows, wy), round), 14);
  const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  return _mm_packus_epi16(words, words);
}

// value = (sample * w + before * (256 - w) + 128) / 256 for eight lanes.
inline __m128i Mix(__m128i samples, const uint8_t* before, const uint8_t* weights) {
  const __m128i s = _mm_cvtepu8_epi16(samples);
  const __m128i b = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(before)));
  const __m128i w = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights)));
  const __m128i v = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, w), _mm_mullo_epi16(b, _mm_sub_epi16(_mm_set1_epi16(256), w))),
                                  _mm_set1_epi16(128));
  return _mm_packus_epi16(_mm_srli_epi16(v, 8), v);
}

// One cell row, eight samples, into the planes.
template <int kPlanes>
struct VectorCell {
  explicit VectorCell(const LatticePlaneSet& planes)
      : sourceStride(planes.sourceStride), sources{planes.source[0], planes.source[kPlanes - 1]},
        destinations{planes.destination[0], planes.destination[kPlanes - 1]} {}
  const int sourceStride;
  const uint8_t* const sources[2];
  uint8_t* const destinations[2];

  void operator()(const LatticeLens& lens, const LatticeCellRow& cell, const LatticeCellTarget& target) const {
    const __m256 lanes = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i stride = _mm256_set1_epi32(sourceStride);
    const __m256i m127 = _mm256_set1_epi32(127);
    const __m256i c128 = _mm256_set1_epi32(128);
    __m256 px, py;
    if (cell.exactX) {
      px = _mm256_loadu_ps(cell.exactX);
      py = _mm256_loadu_ps(cell.exactY);
    } else {
      px = _mm256_fmadd_ps(lanes, _mm256_set1_ps((cell.x1 - cell.x0) * kLatticeLaneStep), _mm256_set1_ps(cell.x0));
      py = _mm256_fmadd_ps(lanes, _mm256_set1_ps((cell.y1 - cell.y0) * kLatticeLaneStep), _mm256_set1_ps(cell.y0));
    }
    px = _mm256_min_ps(_mm256_max_ps(px, _mm256_set1_ps(lens.loX)), _mm256_set1_ps(lens.hiX));
    py = _mm256_min_ps(_mm256_max_ps(py, _mm256_set1_ps(lens.loY)), _mm256_set1_ps(lens.hiY));
    const __m256i ix = _mm256_cvttps_epi32(px);
    const __m256i iy = _mm256_cvttps_epi32(py);
    const __m256i fx = _mm256_and_si256(ix, m127);
    const __m256i fy = _mm256_and_si256(iy, m127);
    const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(iy, 7), stride), _mm256_srai_epi32(ix, 7));
    __m256i wx = _mm256_or_si256(_mm256_sub_epi32(c128, fx), _mm256_slli_epi32(fx, 8));
    wx = _mm256_or_si256(wx, _mm256_slli_epi32(wx, 16));
    const __m256i wy = _mm256_or_si256(_mm256_sub_epi32(c128, fy), _mm256_slli_epi32(fy, 16));
    {  // the source lines this cell needs 16 rows further down
      const int ax = static_cast<int>(std::min(std::max(cell.aheadX, lens.loX), lens.hiX)) >> 7;
      const int ay = static_cast<int>(std::min(std::max(cell.aheadY, lens.loY), lens.hiY)) >> 7;
      for (int c = 0; c < kPlanes; ++c) {
        const uint8_t* ahead = sources[c] + static_cast<ptrdiff_t>(ay) * sourceStride + ax;
        _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(ahead + sourceStride), _MM_HINT_T0);
      }
    }
    const bool whole = target.first == 0 && target.end == kLatticeStep;
    for (int c = 0; c < kPlanes; ++c) {
      __m128i v = Bilinear(GatherQuads(sources[c], sourceStride, offset), wx, wy);
      uint8_t* out = destinations[c] + target.x;
      if (whole) {
        if (target.weights) v = Mix(v, out, target.weights);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), v);
        continue;
      }
      alignas(16) uint8_t samples[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(samples), v);
      PutLanes(samples, target, destinations[c]);
    }
  }
};



}  // namespace
}  // namespace kuvo::stitch
