#pragma once
// The remap kernel's main pass eight samples at a time with AVX2 gathers,
// for CPUs that have them (chosen at run time). Same arithmetic and the
// same results, bit for bit, as the plain loop in remap.cpp; the video
// converter remaps every frame of a 4K clip through it.
//
// Gathers read four bytes at each sample's top-left source position in two
// rows, so the source plane must stay readable two bytes past (x + 1) of
// the last row an entry names: decoded video frames and planes allocated
// with the usual 32- or 64-byte row alignment and padding are.
#include <cstdint>

#include "stitch/stitch_maps.h"

namespace kuvo::stitch {

bool HaveAvx2();

// Destination samples [0, count) of one map row; `entries` and `out` point
// at that row.
void RemapRowAvx2(const MapEntry* entries, int count, uint8_t emptyValue, const uint8_t* source, int sourceStride,
                  uint8_t* out);

}  // namespace kuvo::stitch
