#pragma once
// How far down the source picture each strip of a lattice-mapped picture
// reads, so a photo can be remapped strip by strip while it is still being
// decoded: strip s may start once the source's first
// SourceRowsForStrips(maps, rows)[s] luma rows are decoded.
#include <vector>

#include "stitch/lattice_maps.h"

namespace kuvo::stitch {

// One entry per strip of `stripRows` destination luma rows (even); each is
// at most maps.sourceHeight.
std::vector<int> SourceRowsForStrips(const LatticeMaps& maps, int stripRows);

}  // namespace kuvo::stitch
