#pragma once
// The lattice kernel with its vector path switched off on request, so tests
// can hold the two paths to the same output.
#include "stitch/lattice_maps.h"

namespace kuvo::stitch {

void RemapLatticeRowsWith(const LatticeMaps& maps, const SourcePicture& source, const DestinationPicture& destination,
                          int rowBegin, int rowEnd, bool vector);

}  // namespace kuvo::stitch
