// Maps of a single-fisheye frame into a W x W/2 picture. Row i looks at
// i * 2 pi / W from the lens axis (row 0 is the centre of the circle),
// column j at the angle 2 pi - j * 2 pi / W around it; rows beyond the
// circle's 95 degrees stay black. The positions are exact per sample, as
// 24.8 fixed-point values with -1 for a position outside the source.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <new>
#include <vector>

#include "calibration/calibration_codes.h"
#include "calibration/lens_curves.h"
#include "calibration/lens_geometry.h"
#include "jpeg/jpeg_codec.h"
#include "stitch/map_building.h"
#include "stitch/parallel_for.h"
#include "stitch/quarter_turn.h"
#include "stitch/stitch_maps.h"

namespace kuvo::stitch {
namespace {

constexpr double kPi = std::numbers::pi;

// The lens circle on this frame: the record is measured on a 1920 x 1080
// sensor whose picture was cropped to 4:3 (240 pixels off the left).
struct Circle {
  int x, y, r;
};

Circle CircleFor(const SingleFisheyeCameraPara& para, int sourceHeight) {
  const double s = sourceHeight / 1080.0;
  return {TruncateToInt((TruncateToInt(para.stPfCenter.x) - 240) * s),
          TruncateToInt(TruncateToInt(para.stPfCenter.y) * s),
          TruncateToInt(TruncateToInt(para.stPfCenter.r) * s)};
}

// An entry from a 24.8 position, or an empty entry for -1.
MapEntry EntryFrom248(int32_t x, int32_t y, int maxX, int maxY) {
  MapEntry e{};
  if (x < 0 || y < 0) {
    e.x = kEmptyEntry;
    return e;
  }
  auto axis = [](int32_t v, int max, uint16_t* whole, uint8_t* w0, uint8_t* w1) {
    int integer = v >> 8;
    int fraction = v & 255;
    if (integer > max) {  // the last sample itself: keep x + 1 inside the plane
      integer = max;
      fraction = 255;
    }
    *whole = static_cast<uint16_t>(integer);
    *w1 = static_cast<uint8_t>(fraction);
    *w0 = static_cast<uint8_t>(255 - fraction);
  };
  axis(x, maxX, &e.x, &e.x0, &e.x1);
  axis(y, maxY, &e.y, &e.y0, &e.y1);
  return e;
}

}  // namespace

int BuildSingleFisheyeMaps(const SingleFisheyeCameraPara& para, int sourceWidth, int sourceHeight, int rotation,
                           const MapOptions& options, StitchMaps* maps) {
  if (!maps || sourceWidth < 4 || sourceHeight < 4 || sourceWidth % 2 || sourceHeight % 2 || sourceWidth > 0xFFFE)
    return jpeg::kBadArgument;
  if (!IsQuarterTurn(rotation)) return jpeg::kBadArgument;
  const int width = sourceWidth;
  const int height = width / 2;
  const Orientation luma(width, height, rotation);
  const Orientation chroma(width / 2, (height + 1) / 2, rotation);
  maps->sourceWidth = sourceWidth;
  maps->sourceHeight = sourceHeight;
  StitchedSize(sourceWidth, rotation, &maps->width, &maps->height);
  try {
    if (!AllocatePlaneMap(luma, 0, &maps->luma) || !AllocatePlaneMap(chroma, 128, &maps->chroma))
      return kCalibOutOfMemory;
    maps->luma.mayBeEmpty = maps->chroma.mayBeEmpty = true;
    const Circle circle = CircleFor(para, sourceHeight);
    const LensCurve& curve = GetLensCurve(LensCurveId::kS);
    const double pixelsPerRho = circle.r / curve.rho[curve.count - 1];
    const double step = 2 * kPi / width;
    std::vector<double> cosines(width), sines(width);
    for (int j = 0; j < width; ++j) {
      cosines[j] = std::cos(2 * kPi - j * step);
      sines[j] = std::sin(2 * kPi - j * step);
    }
    const int64_t maxX = static_cast<int64_t>(sourceWidth - 1) * 256;
    const int64_t maxY = static_cast<int64_t>(sourceHeight - 1) * 256;
    // 24.8 source position of row i, column j.
    auto position = [&](double rho, int j, int32_t* x, int32_t* y) {
      const int64_t fx = static_cast<int64_t>((circle.x + rho * cosines[j]) * 256);
      const int64_t fy = static_cast<int64_t>((circle.y + rho * sines[j]) * 256);
      const bool inside = fx >= 0 && fx <= maxX && fy >= 0 && fy <= maxY;
      *x = inside ? static_cast<int32_t>(fx) : -1;
      *y = inside ? static_cast<int32_t>(fy) : -1;
    };
    ParallelFor(height, options.threads, [&](int i) {
      const double rho = LensCurveLookup(curve, i * step) * pixelsPerRho;
      const bool outside = !(rho < circle.r);
      ptrdiff_t start, stride;
      luma.RowStart(i, &start, &stride);
      ptrdiff_t chromaStart = 0, chromaStride = 0;
      const bool chromaRow = i % 2 == 0;
      if (chromaRow) chroma.RowStart(i / 2, &chromaStart, &chromaStride);
      for (int j = 0; j < width; ++j) {
        int32_t x = -1, y = -1;
        if (!outside) position(rho, j, &x, &y);
        maps->luma.entries[start + stride * j] = EntryFrom248(x, y, sourceWidth - 2, sourceHeight - 2);
        // Chroma of each 2 x 2 block: the source chroma sample under the
        // block's top-left entry, not interpolated.
        if (chromaRow && j % 2 == 0)
          maps->chroma.entries[chromaStart + chromaStride * (j / 2)] =
              EntryFrom248(x < 0 ? -1 : (x >> 9) << 8, y < 0 ? -1 : (y >> 9) << 8, sourceWidth / 2 - 2,
                           sourceHeight / 2 - 2);
      }
    });
  } catch (const std::bad_alloc&) {
    return kCalibOutOfMemory;
  }
  return kCalibOk;
}

}  // namespace kuvo::stitch
