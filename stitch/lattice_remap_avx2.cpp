// The lattice kernel's AVX2 build: this file alone is compiled for AVX2
// and FMA, and is only called where the CPU has them. Same numbers as the
// plain build.
#include "stitch/lattice_remap_simd.h"

namespace kuvo::stitch {

void RemapLatticeRowAvx2(const LatticePlane& plane, const LatticePlaneSet& planes, int y) {
  if (planes.count == 2) RemapLatticeRowWith(plane, y, VectorCell<2>(planes));
  else RemapLatticeRowWith(plane, y, VectorCell<1>(planes));
}

}  // namespace kuvo::stitch
