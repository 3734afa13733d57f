// The remap kernel the converter drives per frame: its vector path must give
// exactly the plain bilinear formula, empty entries and row tails included.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "stitch/remap.h"
#include "stitch/remap_avx2.h"
#include "stitch/stitch_maps.h"

using namespace kuvo::stitch;

TEST(RemapKernel, VectorPathMatchesThePlainFormula) {
  if (!HaveAvx2()) GTEST_SKIP() << "no AVX2 on this CPU";
  // x and y are drawn below sw - 1 and sh - 1, so each sample's right and lower neighbours, p[1]
  // and p[stride], lie inside the image.
  const int sw = 67, sh = 41, stride = 96;  // odd sizes, padded rows
  std::mt19937 rng(7);
  std::vector<uint8_t> source(size_t(stride) * (sh + 1));
  for (auto& b : source) b = static_cast<uint8_t>(rng());
  // Counts below, at and just past 8, plus larger ones, cover rows that end partway through a
  // block as well as whole blocks.
  for (int count : {1, 7, 8, 9, 31, 200}) {
    std::vector<MapEntry> entries(count);
    for (auto& e : entries) {
      if (rng() % 9 == 0) {
        e = MapEntry{kEmptyEntry, 0, 0, 0, 0, 0};
        continue;
      }
      const uint8_t fx = static_cast<uint8_t>(rng()), fy = static_cast<uint8_t>(rng());
      e = MapEntry{static_cast<uint16_t>(rng() % (sw - 1)), static_cast<uint8_t>(255 - fx), fx,
                   static_cast<uint16_t>(rng() % (sh - 1)), static_cast<uint8_t>(255 - fy), fy};
    }
    std::vector<uint8_t> got(count);
    RemapRowAvx2(entries.data(), count, 16, source.data(), stride, got.data());
    for (int i = 0; i < count; ++i) {
      const MapEntry& e = entries[i];
      // An empty entry must yield the fill value 16 passed to RemapRowAvx2.
      int want = 16;
      if (e.x != kEmptyEntry) {
        const uint8_t* p = source.data() + e.y * stride + e.x;
        const int top = p[0] * (256 - e.x1) + p[1] * e.x1;
        const int bottom = p[stride] * (256 - e.x1) + p[stride + 1] * e.x1;
        // Weights are fractions of 256, so the two stages scale the result by 65536, and adding
        // 32768 before the shift rounds to nearest: four pixels of 100 with x1 = y1 = 0 give
        // (6553600 * 256 / 256 + 32768) >> 16 = 100.
        want = (top * (256 - e.y1) + bottom * e.y1 + 32768) >> 16;
      }
      ASSERT_EQ(got[i], want) << "count " << count << " sample " << i;
    }
  }
}
