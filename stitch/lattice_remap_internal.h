#pragma once
// The lattice kernel with a chosen instruction set, so tests can hold every
// build to the same output. A build the CPU lacks falls back to the next.
#include "stitch/lattice_maps.h"

namespace kuvo::stitch {

enum class LatticeKernel { kPlain, kAvx2 };

// The best build this CPU has.
LatticeKernel BestLatticeKernel();

void RemapLatticeRowsWith(const LatticeMaps& maps, const SourcePicture& source, const DestinationPicture& destination,
                          int rowBegin, int rowEnd, LatticeKernel kernel);

}  // namespace kuvo::stitch
