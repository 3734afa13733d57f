/*
 * An AVX2 form of the remap's primary pass. Each iteration splits eight MapEntry values into their
 * two 32-bit words and gathers four source bytes from two rows at each lane's offset. It then
 * interpolates in 32-bit lanes with the same rounding as the scalar path and stores eight output
 * bytes. Samples left over after the last group of eight go through a scalar loop. HaveAvx2 asks
 * the CPU once and keeps the answer.
 */
#include "stitch/remap_avx2.h"

#include <immintrin.h>

namespace kuvo::stitch {

bool HaveAvx2() {
  // A function-local static is initialised once, even when several threads call this at the same
  // time.
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

__attribute__((target("avx2"))) void RemapRowAvx2(const MapEntry* entries, int count, uint8_t emptyValue,
                                                  const uint8_t* source, int sourceStride, uint8_t* out) {
  const __m256i lowWord = _mm256_set1_epi32(0xFFFF);
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const __m256i full = _mm256_set1_epi32(256);
  const __m256i half = _mm256_set1_epi32(32768);
  const __m256i stride = _mm256_set1_epi32(sourceStride);
  const __m256i empty = _mm256_set1_epi32(emptyValue);
  const __m256i empty16 = _mm256_set1_epi32(kEmptyEntry);
  const int* top = reinterpret_cast<const int*>(source);
  const int* bottom = reinterpret_cast<const int*>(source + sourceStride);
  int x = 0;
  // Entries are eight bytes each: a holds entries x to x + 3, and b holds x + 4 to x + 7.
  for (; x + 8 <= count; x += 8) {
    const __m256 a = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + x)));
    const __m256 b = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + x + 4)));
    // First and second 32-bit word of each entry, in entry order.
    const __m256i first = _mm256_permute4x64_epi64(
        _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0));
    const __m256i second = _mm256_permute4x64_epi64(
        _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))), _MM_SHUFFLE(3, 1, 2, 0));
    // The low 16 bits of the first word are the whole x position and its top byte is x1; the
    // second word holds y and y1 the same way.
    const __m256i sx = _mm256_and_si256(first, lowWord);
    const __m256i fx = _mm256_srli_epi32(first, 24);
    const __m256i sy = _mm256_and_si256(second, lowWord);
    const __m256i fy = _mm256_srli_epi32(second, 24);
    const __m256i isEmpty = _mm256_cmpeq_epi32(sx, empty16);
    // Empty samples read the plane's first bytes instead of an unmapped place.
    const __m256i offset = _mm256_andnot_si256(isEmpty, _mm256_add_epi32(_mm256_mullo_epi32(sy, stride), sx));
    // Scale 1 makes each lane's offset a byte offset; byte 0 of the gathered word is p[0] and byte
    // 1 is p[1].
    const __m256i t = _mm256_i32gather_epi32(top, offset, 1);
    const __m256i u = _mm256_i32gather_epi32(bottom, offset, 1);
    const __m256i gx = _mm256_sub_epi32(full, fx);
    const __m256i gy = _mm256_sub_epi32(full, fy);
    const __m256i rowTop = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(t, byteMask), gx),
                                            _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(t, 8), byteMask), fx));
    const __m256i rowBottom =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(u, byteMask), gx),
                         _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(u, 8), byteMask), fx));
    __m256i v = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(rowTop, gy), _mm256_mullo_epi32(rowBottom, fy)), half),
        16);
    // Empty lanes take emptyValue in place of the value computed from the plane's first bytes.
    v = _mm256_blendv_epi8(v, empty, isEmpty);
    // Every lane is already between 0 and 255, so the saturating packs only narrow the values.
    // They work within each 128-bit half, which leaves lanes 0 to 3 in dword 0 and lanes 4 to 7 in
    // dword 4.
    const __m256i words = _mm256_packus_epi32(v, v);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const uint32_t low = static_cast<uint32_t>(_mm256_extract_epi32(bytes, 0));
    const uint32_t high = static_cast<uint32_t>(_mm256_extract_epi32(bytes, 4));
    // Byte copies, because out need not be aligned.
    __builtin_memcpy(out + x, &low, 4);
    __builtin_memcpy(out + x + 4, &high, 4);
  }
  // Same arithmetic as Bilinear in remap.cpp, for the last count % 8 samples.
  for (; x < count; ++x) {
    const MapEntry& e = entries[x];
    if (e.x == kEmptyEntry) {
      out[x] = emptyValue;
      continue;
    }
    const uint8_t* p = source + static_cast<ptrdiff_t>(e.y) * sourceStride + e.x;
    const int fx = e.x1, gx = 256 - fx;
    const int fy = e.y1, gy = 256 - fy;
    const int rowTop = p[0] * gx + p[1] * fx;
    const int rowBottom = p[sourceStride] * gx + p[sourceStride + 1] * fx;
    out[x] = static_cast<uint8_t>((rowTop * gy + rowBottom * fy + 32768) >> 16);
  }
}

}  // namespace kuvo::stitch
