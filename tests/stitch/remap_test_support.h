#pragma once
// Planar 4:2:0 pictures for the remap tests, and turning one by hand.
#include <cstdint>
#include <vector>

#include "stitch/remap.h"

namespace kuvo::stitch {

struct Planes {
  int width, height;
  std::vector<uint8_t> p[3];
  explicit Planes(int w, int h) : width(w), height(h) {
    // Room for the vector remap's reads past the last sample.
    p[0].resize(static_cast<size_t>(w) * h + kRemapReadSlack);
    p[1].resize(static_cast<size_t>((w + 1) / 2) * ((h + 1) / 2) + kRemapReadSlack);
    p[2].resize(p[1].size());
  }
  int ChromaWidth() const { return (width + 1) / 2; }
  int ChromaHeight() const { return (height + 1) / 2; }
  SourcePicture Source() const {
    return {{p[0].data(), p[1].data(), p[2].data()}, {width, ChromaWidth(), ChromaWidth()}};
  }
  DestinationPicture Destination() {
    return {{p[0].data(), p[1].data(), p[2].data()}, {width, ChromaWidth(), ChromaWidth()}};
  }
};


// Index in a w x h plane turned clockwise by `rotation` of its sample (x, y).
inline size_t TurnedIndex(int x, int y, int w, int h, int rotation) {
  int tx = x, ty = y, tw = w;
  if (rotation == 90) tx = h - 1 - y, ty = x, tw = h;
  if (rotation == 180) tx = w - 1 - x, ty = h - 1 - y;
  if (rotation == 270) tx = y, ty = w - 1 - x, tw = h;
  return static_cast<size_t>(ty) * tw + tx;
}

// Plane of `a` turned clockwise by `rotation` equals plane of `b`.
inline bool TurnedEquals(const std::vector<uint8_t>& a, int w, int h, const std::vector<uint8_t>& b, int rotation) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (a[static_cast<size_t>(y) * w + x] != b[TurnedIndex(x, y, w, h, rotation)]) return false;
  return true;
}

}  // namespace kuvo::stitch
