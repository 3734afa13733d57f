// Lens records straight from a hostile file: any 1652 or 28 bytes, any frame
// size, must build tables (or be refused) without undefined behaviour, and
// every dual-fisheye vertex must land in its own lens half. The input is
// written over a plausible record at an offset it chooses, so short inputs
// reach every field and the seam segments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

#include "calibration/lens_geometry.h"
#include "calibration/lens_records.h"
#include "calibration/lens_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuvo;
  if (size < 6) return 0;
  const int height = 8 + (data[0] | data[1] << 8) % 4096;
  const int shift = int(int8_t(data[2])) * 3;
  const bool single = data[3] & 1;
  const size_t offset = size_t(data[4] | data[5] << 8);
  data += 6;
  size -= 6;
  uint8_t record[kDoubleFisheyeParaSize];
  if (single) {
    SingleFisheyeCameraPara base{};
    base.stPfCenter = {960, 540, 540};
    EncodeSingleFisheyeCameraPara(base, record);
    const size_t at = offset % kSingleFisheyeParaSize;
    std::memcpy(record + at, data, std::min(size, kSingleFisheyeParaSize - at));
    SingleFisheyeCameraPara para;
    DecodeSingleFisheyeCameraPara(record, kSingleFisheyeParaSize, &para);
    const int width = height * (1 + offset % 3);
    std::vector<float> uv(kSingleTableFloats), turned(kSingleTableFloats);
    BuildSingleFisheyeTable(SingleFisheyeCircleFor(para, width, height), width, height, uv.data());
    RotateColumns(uv.data(), turned.data(), kTableColumns, kSingleTableRows, shift);
    FlipTable(turned.data(), kTableColumns, kSingleTableRows, uv.data());
    return 0;
  }
  DoubleFisheyeCameraPara base;
  std::memset(&base, 0, sizeof base);
  base.fFov = 204;
  base.lLensModel = 300;
  base.stPoint1 = base.stPoint2 = {480, 480, 470};
  base.fRatio = 1;
  base.lPointNum = 8;
  for (int i = 0; i < 8; ++i) {
    base.mstPf1[i] = {240.0f * i + 120, 300, 240.0f * i + 120, 660};
    base.mstPf2[i] = {240.0f * i + 126, 664, 240.0f * i + 123, 300};
  }
  EncodeDoubleFisheyeCameraPara(base, record);
  const size_t at = offset % kDoubleFisheyeParaSize;
  std::memcpy(record + at, data, std::min(size, kDoubleFisheyeParaSize - at));
  DoubleFisheyeCameraPara para;
  DecodeDoubleFisheyeCameraPara(record, kDoubleFisheyeParaSize, &para);
  std::vector<float> a(kDualTableFloats), b(kDualTableFloats);
  if (BuildDualFisheyeTables(para, 2 * height, height, a.data(), b.data()) != 0) return 0;
  for (int i = 0; i < kDualTableFloats; i += 2) {
    if (!(a[i] >= 0 && a[i] <= height - 1 && b[i] >= height && b[i] <= 2 * height - 1)) std::abort();
    if (!(a[i + 1] >= 0 && a[i + 1] <= height - 1 && b[i + 1] >= 0 && b[i + 1] <= height - 1)) std::abort();
  }
  DualFisheyeGeometry g;
  if (g.Init(para, 2 * height) == 0) {
    std::vector<float> scale(64);
    g.PhotoColumnScale(64, scale.data());
  }
  return 0;
}
