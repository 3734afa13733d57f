#pragma once
// Stitching maps for dual-fisheye photos and video: the source position of
// every destination sample, held as exact positions at the nodes of a
// lattice every kLatticeStep samples of the (turned) destination plane and
// interpolated between them by the kernel as it samples. A frame then reads a few hundred
// kilobytes of map instead of the 8 bytes per sample of StitchMaps, which on
// 4K video costs more than the sampling itself. The geometry is the same
// lens projection and layout the per-sample maps are built from.
//
//   LatticeMaps maps;
//   BuildDualFisheyeLattice(para, srcW, srcH, rotation, &maps);  // once per job
//   for each frame, any split of rows over threads:
//     RemapLatticeRows(maps, source, destination, rowBegin, rowEnd);
//
// Positions are in source samples of the plane, scaled by kLatticeScale
// (1/128 sample), the precision of the bilinear weights.
#include <cstdint>
#include <vector>

#include "calibration/lens_records.h"
#include "stitch/remap.h"

namespace kuvo::stitch {

constexpr int kLatticeStep = 8;
constexpr float kLatticeScale = 128;

// One lens's positions over a destination plane.
struct LatticeLens {
  int columns = 0;  // nodes per row: plane width / step + 2
  int rows = 0;     // node rows: plane height / step + 2
  std::vector<float> x, y;  // node positions, row after row
  // Cells (indexed like their top-left node) where straight interpolation
  // would stray (the seam warp bends there): -1, or the first of
  // kLatticeStep * kLatticeStep exact positions in exactX / exactY, row
  // after row within the cell.
  std::vector<int32_t> exactCell;
  std::vector<float> exactX, exactY;
  // The lens's part of the source plane, in scaled positions: a position is
  // clamped into it, leaving room for the bilinear read's second sample.
  float loX = 0, hiX = 0, loY = 0, hiY = 0;
};

// A run [x0, x1) of one destination row read from one lens. A run with
// weights (an offset into LatticePlane::weights, one per sample) is the
// rising lens of a seam band: it is mixed into what the row already holds,
// value = (this * w + before * (256 - w) + 128) / 256.
struct LatticeRun {
  int x0 = 0, x1 = 0;
  int lens = 0;
  int weights = -1;
};

struct LatticePlane {
  int width = 0, height = 0;  // destination plane size
  LatticeLens lenses[2];
  // Runs of row y: runs[rowRuns[y]] .. runs[rowRuns[y + 1] - 1], plain
  // runs before the mixed ones.
  std::vector<LatticeRun> runs;
  std::vector<uint32_t> rowRuns;
  std::vector<uint8_t> weights;
};

struct LatticeMaps {
  int sourceWidth = 0, sourceHeight = 0;  // luma size of the frames read
  int width = 0, height = 0;              // luma size of the pictures made
  LatticePlane luma;
  LatticePlane chroma;  // applied to both chroma planes
};

// Lattice of a dual-fisheye frame of sourceWidth x sourceHeight (even sizes)
// into the equirectangular picture sourceWidth x sourceWidth / 2 turned
// clockwise by `rotation`. Same results as BuildDualFisheyeMaps: 0, 1009,
// 1006 (out of memory) or 0x8001 (bad rotation or sizes).
int BuildDualFisheyeLattice(const DoubleFisheyeCameraPara& para, int sourceWidth, int sourceHeight, int rotation,
                            LatticeMaps* maps);

// Luma rows [rowBegin, rowEnd) (rowBegin even) and their chroma rows, as
// RemapRows. Source planes need kRemapReadSlack readable bytes after their
// last sample. No allocation; call from several threads on disjoint rows.
void RemapLatticeRows(const LatticeMaps& maps, const SourcePicture& source, const DestinationPicture& destination,
                      int rowBegin, int rowEnd);

}  // namespace kuvo::stitch
