#pragma once
// Applies StitchMaps to planar 4:2:0 pictures. No allocation, no state:
// call it from as many threads as you like on disjoint row ranges.
#include <cstdint>

#include "stitch/stitch_maps.h"

namespace kuvo::stitch {

// Source planes must stay readable kRemapReadSlack bytes past the last
// sample of their last row: the vector path reads four bytes at a time.
constexpr int kRemapReadSlack = 16;

struct SourcePicture {
  const uint8_t* planes[3];  // Y, Cb, Cr; chroma (width / 2) x (height / 2)
  int strides[3];
};

struct DestinationPicture {
  uint8_t* planes[3];  // Y maps.width x maps.height, chroma rounded up
  int strides[3];
};

// Luma rows [rowBegin, rowEnd) and the chroma rows that belong to them
// ([rowBegin / 2, (rowEnd + 1) / 2)). rowBegin must be even.
void RemapRows(const StitchMaps& maps, const SourcePicture& source, const DestinationPicture& destination,
               int rowBegin, int rowEnd);

// The whole picture in strips of 16 rows over `threads` threads (0: all cores).
void RemapFrame(const StitchMaps& maps, const SourcePicture& source, const DestinationPicture& destination,
                int threads = 0);

}  // namespace kuvo::stitch
