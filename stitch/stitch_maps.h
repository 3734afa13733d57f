#pragma once
// Per-pixel maps from a stitched (equirectangular) picture back into the
// fisheye source frame, and the kernel that applies them. Used for
// single-fisheye photos and video, and for the video converter's better
// resampling (positions exact at every sample); dual-fisheye pictures
// otherwise stitch from the lighter lattice of lattice_maps.h, built from
// the same projection:
//
//   StitchMaps maps;
//   BuildDualFisheyeMaps(para, srcW, srcH, rotation, {}, &maps);  // once per file
//   for each frame:
//     RemapFrame(maps, source, destination, threads);              // or RemapRows on strips
//
// Pictures are planar 4:2:0 (remap.h). A map holds one 8-byte entry per
// destination sample of each plane, in destination order, so the remap reads
// it front to back. Where two lenses overlap, a band keeps a second entry per
// sample and a weight per column (or per row, once the picture is turned),
// and the kernel mixes the two samples.
//
// Entry: the integer source position x, y (of the top-left of the four
// samples a bilinear read takes) and 8-bit fractions fx, fy, stored as
// (x, 255 - fx, fx, y, 255 - fy, fy). The kernel weighs the samples by
// (256 - f, f), so flat areas keep their exact value. Entries always leave
// room for x + 1 and y + 1 inside the source plane (and inside the lens's
// half for dual-fisheye frames). x == kEmptyEntry marks a sample with no
// source (outside a single-fisheye circle): it takes the plane's emptyValue.
//
// Rotation turns the picture clockwise by 0, 90, 180 or 270 degrees: at 90
// and 270 the destination is W/2 wide and W high. The entries are those of
// the unturned picture, moved; nothing else changes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "calibration/lens_records.h"

namespace kuvo::stitch {

#pragma pack(push, 1)
struct MapEntry {
  uint16_t x;
  uint8_t x0;  // 255 - fx
  uint8_t x1;  // fx
  uint16_t y;
  uint8_t y0;  // 255 - fy
  uint8_t y1;  // fy
};
#pragma pack(pop)
static_assert(sizeof(MapEntry) == 8);

constexpr uint16_t kEmptyEntry = 0xFFFF;

// A rectangle of destination samples mixed from a second source position:
// value = (second * w + first * (256 - w) + 128) / 256, with w taken from
// `weights` by column (weightsAlongX) or by row, counted from the
// rectangle's first column or row.
struct BlendBand {
  int x = 0, y = 0, width = 0, height = 0;
  bool weightsAlongX = true;
  std::vector<uint8_t> weights;
  std::vector<MapEntry> entries;  // width * height, row after row
};

// Frees map storage (aligned for huge pages, see map_building.cpp).
struct EntryStorageDeleter {
  void operator()(MapEntry* entries) const;
};

struct PlaneMap {
  int width = 0;   // destination plane size
  int height = 0;
  uint8_t emptyValue = 0;
  bool mayBeEmpty = false;  // entries may be kEmptyEntry (single fisheye)
  // width * height, row after row; left uninitialised until the builder
  // writes every entry (tens of megabytes for a whole 4K frame).
  std::unique_ptr<MapEntry[], EntryStorageDeleter> entries;
  std::vector<BlendBand> bands;
  size_t size() const { return static_cast<size_t>(width) * height; }
};

struct StitchMaps {
  int sourceWidth = 0;  // luma size of the frames the maps read
  int sourceHeight = 0;
  int width = 0;        // luma size of the pictures they make
  int height = 0;
  PlaneMap luma;
  PlaneMap chroma;  // applied to both chroma planes
};

struct MapOptions {
  // Positions are evaluated exactly every gridStep destination samples in
  // both directions and interpolated linearly in between (1: every sample).
  // The lens model is smooth, so 8 keeps the positions within a small
  // fraction of a pixel of exact evaluation at a sixty-fourth of the cost.
  int gridStep = 8;
  int threads = 0;  // 0: one per core
};

// Maps of a dual-fisheye frame of sourceWidth x sourceHeight (even sizes)
// into an equirectangular picture sourceWidth x sourceWidth / 2, turned by
// `rotation`. Result 0, 1009 (record unusable: too many seam segments),
// 1006 (out of memory) or 0x8001 (rotation not 0, 90, 180 or 270, or sizes
// too small).
int BuildDualFisheyeMaps(const DoubleFisheyeCameraPara& para, int sourceWidth, int sourceHeight,
                         int rotation, const MapOptions& options, StitchMaps* maps);

// Maps of a single-fisheye frame: rows are angles from the lens axis (row 0
// the centre of the circle), columns the angle around it; samples outside
// the circle are black. Same results as above.
int BuildSingleFisheyeMaps(const SingleFisheyeCameraPara& para, int sourceWidth, int sourceHeight,
                           int rotation, const MapOptions& options, StitchMaps* maps);

// Output sizes for a source width and rotation.
void StitchedSize(int sourceWidth, int rotation, int* width, int* height);

}  // namespace kuvo::stitch
