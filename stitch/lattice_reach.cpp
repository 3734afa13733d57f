#include "stitch/lattice_reach.h"

#include <algorithm>
#include <cmath>

namespace kuvo::stitch {
namespace {

// Lowest source row (in the plane's own rows) read for destination rows
// [first, end) of `plane`, plus the row below that bilinear sampling reads.
int LowestRowRead(const LatticePlane& plane, int first, int end) {
  float lowest = 0;
  for (const LatticeLens& lens : plane.lenses) {
    if (lens.columns <= 0) continue;
    // Rows between two node rows interpolate them, so the node rows around
    // the strip bound every position in it.
    const int r0 = first / kLatticeStep;
    const int r1 = std::min(lens.rows - 1, (end - 1) / kLatticeStep + 1);
    float deepest = lens.loY;
    for (int r = r0; r <= r1; ++r) {
      const size_t at = static_cast<size_t>(r) * lens.columns;
      for (int k = 0; k < lens.columns; ++k) {
        deepest = std::max(deepest, lens.y[at + k]);
        const int32_t cell = lens.exactCell[at + k];
        if (cell < 0) continue;
        for (int i = 0; i < kLatticeStep * kLatticeStep; ++i) deepest = std::max(deepest, lens.exactY[cell + i]);
      }
    }
    lowest = std::max(lowest, std::min(deepest, lens.hiY));
  }
  return static_cast<int>(lowest / kLatticeScale) + 2;
}

}  // namespace

std::vector<int> SourceRowsForStrips(const LatticeMaps& maps, int stripRows) {
  std::vector<int> rows;
  for (int first = 0; first < maps.height; first += stripRows) {
    const int end = std::min(maps.height, first + stripRows);
    const int luma = LowestRowRead(maps.luma, first, end);
    const int chroma = 2 * LowestRowRead(maps.chroma, first / 2, (end + 1) / 2);
    rows.push_back(std::min(maps.sourceHeight, std::max(luma, chroma)));
  }
  return rows;
}

}  // namespace kuvo::stitch
