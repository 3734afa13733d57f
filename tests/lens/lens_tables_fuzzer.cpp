// Lens records straight from a hostile file: any 1652 or 28 bytes, any frame
// size, must build tables (or be refused) without undefined behaviour, and
// every dual-fisheye vertex must land in its own lens half. The video
// stitcher's lattice is built from the same record and a small frame
// stitched through it, its vector path agreeing with its plain one. The input is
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
#include "stitch/lattice_maps.h"
#include "stitch/lattice_remap_internal.h"
#include "tests/lens/lens_test_cameras.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuvo;
  if (size < 6) return 0;
  const int height = 8 + (data[0] | data[1] << 8) % 4096;
  const int shift = int(int8_t(data[2])) * 3;
  const bool single = data[3] & 1;
  // Every other input only: the lattice costs more than the tables.
  const bool lattice = data[3] & 2;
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
  const DoubleFisheyeCameraPara base = test::FuzzBaseCamera();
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
  if (lattice) {
    using namespace kuvo::stitch;
    const int h = 8 + height % 56, w = 2 * h;
    LatticeMaps maps;
    if (BuildDualFisheyeLattice(para, w, h, int(offset % 4) * 90, &maps) == 0) {
      std::vector<uint8_t> planes[3] = {std::vector<uint8_t>(w * h + kRemapReadSlack),
                                        std::vector<uint8_t>(w / 2 * (h / 2) + kRemapReadSlack),
                                        std::vector<uint8_t>(w / 2 * (h / 2) + kRemapReadSlack)};
      for (auto& p : planes)
        for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 37 + 11);
      const SourcePicture source{{planes[0].data(), planes[1].data(), planes[2].data()}, {w, w / 2, w / 2}};
      std::vector<uint8_t> out[2][3];
      for (int k = 0; k < 2; ++k) {
        const int cw = (maps.width + 1) / 2, ch = (maps.height + 1) / 2;
        out[k][0].assign(size_t(maps.width) * maps.height, 0);
        out[k][1].assign(size_t(cw) * ch, 0);
        out[k][2].assign(size_t(cw) * ch, 0);
        const DestinationPicture d{{out[k][0].data(), out[k][1].data(), out[k][2].data()}, {maps.width, cw, cw}};
        RemapLatticeRowsWith(maps, source, d, 0, maps.height, k ? LatticeKernel::kAvx2 : LatticeKernel::kPlain);
      }
      for (int c = 0; c < 3; ++c)
        if (out[0][c] != out[1][c]) std::abort();
    }
  }
  DualFisheyeGeometry g;
  if (g.Init(para, 2 * height) == 0) {
    std::vector<float> scale(64);
    g.PhotoColumnScale(64, scale.data());
  }
  return 0;
}
