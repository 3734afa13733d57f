/*
 * Builds the encoder's quantisation tables by scaling the two fixed 64-entry base tables by a
 * percentage derived from quality. Luma uses that percentage as it is, while chroma's is capped
 * first.
 */
#include "jpeg/quant_tables.h"

#include <algorithm>

namespace kuvo::jpeg {
namespace {

constexpr QuantTable kLumaBase = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

constexpr QuantTable kChromaBase = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Very low qualities would blur chroma into flat blocks; cap its scale.
constexpr int kChromaScaleCap = 240;

QuantTable Scaled(const QuantTable& base, int scale) {
  QuantTable out{};
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<uint16_t>(std::clamp((base[i] * scale + 50) / 100, 1, 255));
  return out;
}

}  // namespace

int QualityScale(int quality) {
  quality = std::clamp(quality, 1, 100);
  // Quality 10 gives 500 (five times coarser), 50 gives 100 (the base table itself), and 100 gives
  // 0, which turns every entry into 1 after the clamp.
  return quality < 50 ? 5000 / quality : 200 - 2 * quality;
}

QuantTable LumaQuantTable(int quality) { return Scaled(kLumaBase, QualityScale(quality)); }

QuantTable ChromaQuantTable(int quality) {
  // Only qualities 1..20 reach the cap. Quality 20 gives 250, cut to 240, while quality 21 gives
  // 238 and is kept.
  return Scaled(kChromaBase, std::min(QualityScale(quality), kChromaScaleCap));
}

}  // namespace kuvo::jpeg
