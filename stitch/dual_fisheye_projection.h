#pragma once
// The dual-fisheye picture layout and the exact lens projection that every
// form of stitching map is built from (per-sample entries for photos, node
// lattices for video), so both stitch the same geometry.
//
// Each lens covers N = trunc(W/2 * fov / 180) columns (made even) centred on
// its axis: lens A the middle of the picture (axis at x = W/2), lens B the
// two outer parts (axis at x = 0, wrapping round). The seams lie at W/4 and
// 3W/4; over B = min(N - W/2, 48) columns (even) around each seam the lens
// beyond the seam fades in with weights trunc(k / B * 255).
//
// Destination column x, row y look in the direction a (angle from the lens
// axis, left to right) and b (polar angle, pi at the top), one pixel being
// pi / (W/2). In the lens: theta = acos(sin b cos a) from its axis and phi
// the angle in its image; lens B first corrects phi by its seam mode and
// the seam warp. The image radius is the lens curve at theta scaled to the
// circle, times the column radius scale at phi.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "calibration/lens_geometry.h"

namespace kuvo::stitch {

constexpr double kPi = std::numbers::pi;
constexpr int kMaxBlend = 48;
// Node positions far outside the frame are clamped anyway; keep them small
// enough for fixed point whatever a hostile record says.
constexpr double kPositionLimit = 1 << 20;

struct Layout {
  int width = 0;   // W: source width, destination width
  int height = 0;  // W / 2
  int columns = 0;  // N
  int blend = 0;    // B
  int seam1 = 0;    // W / 4
  int seam2 = 0;    // 3W / 4
  // Columns each lens fills: lens A [aBegin, aEnd) ; lens B [0, bEnd1) and [bBegin2, W).
  int aBegin = 0, aEnd = 0, bEnd1 = 0, bBegin2 = 0;
};

inline Layout MakeLayout(int width, double fovDegrees) {
  Layout l;
  l.width = width;
  l.height = width / 2;
  l.columns = TruncateToInt(l.height * fovDegrees / 180);
  if (l.columns % 2) l.columns -= 1;
  const int overlap = l.columns - l.height;
  l.blend = std::clamp(overlap, 0, kMaxBlend) / 2 * 2;
  l.seam1 = width / 4;
  l.seam2 = 3 * width / 4;
  const int h = l.blend / 2;
  l.aBegin = l.seam1 - h;
  l.aEnd = l.seam2 + h;
  l.bEnd1 = l.seam1 + h;
  l.bBegin2 = l.seam2 - h;
  return l;
}

// Exact source position (in the lens's half, before clamping) of the
// direction shown at destination position (x, y), continuous coordinates.
class LensProjector {
 public:
  LensProjector(const DualFisheyeGeometry& geometry, const Layout& layout, const float* columnScale)
      : g_(geometry), layout_(layout), columnScale_(columnScale), step_(kPi / layout.height) {}

  // `piece`, when given, receives the seam warp's piece (lens B).
  PixelPos At(int lens, double x, double y, int* piece = nullptr) const {
    const double a = lens == kLensA ? (x - layout_.width / 2) * step_
                                    : (x <= layout_.width / 2 ? x : x - layout_.width) * step_;
    const double b = kPi - y * step_;
    const double sb = AwayFromZero(std::sin(b));
    const double cb = std::cos(b);
    const double ca = AwayFromZero(std::cos(a));
    const double sa = std::sin(a);
    const double theta = std::acos(std::clamp(sb * ca, -1.0, 1.0));
    const double q = sb * sa;
    const double phi0 = std::asin(cb / std::sqrt(cb * cb + q * q));
    double phi = q < 0 ? kPi - phi0 : (q > 0 && cb < 0 ? phi0 + 2 * kPi : phi0);
    if (phi >= kPi) phi -= 2 * kPi;
    if (!(phi == phi)) phi = 0;
    double t = theta, p = phi;
    if (lens == kLensB) {
      const double seamPhi = g_.SeamColumnAngle(phi);
      g_.WarpLensB(theta, seamPhi, &t, &p);
      if (piece) *piece = g_.seamWarp().Piece(theta, seamPhi);
    }
    const int index = std::clamp(TruncateToInt((p + kPi) / step_ + 0.5), 0, layout_.width - 1);
    PixelPos pos = g_.LensPixel(lens, t, p, columnScale_[index]);
    pos.x = Limit(pos.x);
    pos.y = Limit(pos.y);
    return pos;
  }

 private:
  static double AwayFromZero(double v) {
    constexpr double kMin = 0.0001;
    return std::fabs(v) >= kMin ? v : (v < 0 ? -kMin : kMin);
  }
  static double Limit(double v) { return v == v ? std::clamp(v, -kPositionLimit, kPositionLimit) : 0; }

  const DualFisheyeGeometry& g_;
  const Layout& layout_;
  const float* columnScale_;
  double step_;
};

// The seam warp is smooth within each of its pieces but bends where one
// piece meets the next, and strongly warped records bend it inside a piece
// too. A cell is evaluated sample by sample when its corners lie in
// different pieces, or when the second differences of the nodes around it
// say linear interpolation would stray by more than this (pixels). Lens A
// and the seam modes are smooth.
constexpr double kCurvatureTolerance = 0.1;

// Where a lens's samples are read in one plane of the source frame: source
// coordinates are (pos + shift) * factor, clamped to [lo, hi] per axis,
// which is the lens's half of the frame less room for the second sample of
// the bilinear read.
struct RowTarget {
  double shiftX, shiftY, factor;
  int loX, hiX, loY, hiY;
};

inline RowTarget LensTarget(const Layout& l, int sourceHeight, int lens, bool chroma) {
  const int half = l.width / 2;
  const int offset = lens == kLensB ? half : 0;
  const int rows = std::min(half, sourceHeight);
  if (!chroma) return {double(offset), 0, 1, offset, offset + half - 2, 0, rows - 2};
  // Chroma sample c covers luma samples 2c and 2c + 1: centre 2c + 0.5.
  return {offset - 0.5, -0.5, 0.5, offset / 2, (offset + half) / 2 - 2, 0, rows / 2 - 2};
}

// Band weights of the rising lens across a seam, one per luma column.
inline uint8_t SeamWeight(int k, int blend) {
  return static_cast<uint8_t>(TruncateToInt(static_cast<double>(k) / blend * 255));
}

}  // namespace kuvo::stitch
