#pragma once
// Pieces shared by the map builders: where a sample of the unturned picture
// lands once the picture is turned, and how a source position becomes an
// entry.
#include <cstdint>

#include "stitch/stitch_maps.h"

namespace kuvo::stitch {

constexpr int kFixedShift = 16;  // positions in 1/65536 pixel while building

// Sample (x, y) of an unturned w x h plane, turned clockwise by `rotation`.
struct Orientation {
  Orientation(int w, int h, int rotation) : width(w), height(h), rotation(rotation) {}
  int width, height, rotation;

  int TurnedWidth() const { return rotation == 90 || rotation == 270 ? height : width; }
  int TurnedHeight() const { return rotation == 90 || rotation == 270 ? width : height; }
  void Turn(int x, int y, int* tx, int* ty) const {
    switch (rotation) {
      case 90: *tx = height - 1 - y; *ty = x; break;
      case 180: *tx = width - 1 - x; *ty = height - 1 - y; break;
      case 270: *tx = y; *ty = width - 1 - x; break;
      default: *tx = x; *ty = y; break;
    }
  }
  // The unturned position of turned position (tx, ty); any real numbers.
  void Unturn(double tx, double ty, double* x, double* y) const {
    switch (rotation) {
      case 90: *x = ty; *y = height - 1 - tx; break;
      case 180: *x = width - 1 - tx; *y = height - 1 - ty; break;
      case 270: *x = width - 1 - ty; *y = tx; break;
      default: *x = tx; *y = ty; break;
    }
  }
  // Index in the turned plane of (0, y) and the step from x to x + 1.
  void RowStart(int y, ptrdiff_t* start, ptrdiff_t* step) const {
    int x0, y0, x1, y1;
    Turn(0, y, &x0, &y0);
    Turn(1, y, &x1, &y1);
    const int w = TurnedWidth();
    *start = static_cast<ptrdiff_t>(y0) * w + x0;
    *step = static_cast<ptrdiff_t>(y1 - y0) * w + (x1 - x0);
  }
};

// The 8-bit fraction of a position: (fraction * 255 + 0.5) rounded to the
// nearest integer, ties to even. With f the fraction in 1/65536, the only
// tie is f = 0 (0.5 -> 0); every other value rounds up from ...+0.5.
inline uint8_t FractionWeight(int64_t fixed) {
  const int64_t f = fixed & ((1 << kFixedShift) - 1);
  return static_cast<uint8_t>((f * 255 + (1 << kFixedShift) - 1) >> kFixedShift);
}

// Memory for buffers of many megabytes written once in a burst (maps,
// whole pictures), aligned so the kernel can back it with huge pages:
// faulting in 4 KB pages would cost as much as computing the contents.
// Release with std::free. Null when memory runs out.
void* AllocateLarge(size_t bytes);

// Allocates the plane maps of the turned picture; false when memory runs out.
bool AllocatePlaneMap(const Orientation& o, uint8_t emptyValue, PlaneMap* map);

// A band of whole columns [first, first + count) of the unturned plane,
// weights indexed by unturned column, placed where the turn puts it.
BlendBand MakeColumnBand(const Orientation& o, int first, int count, const uint8_t* weights);

// Where unturned sample (x, y) of a column band lives in band.entries.
inline size_t BandIndex(const Orientation& o, const BlendBand& band, int x, int y) {
  int tx, ty;
  o.Turn(x, y, &tx, &ty);
  return static_cast<size_t>(ty - band.y) * band.width + (tx - band.x);
}

}  // namespace kuvo::stitch
