#pragma once
// Lens geometry of a dual-fisheye camera, shared by everything that maps
// between the sphere and the two fisheye circles of a frame: the lens tables
// of the renderer, the photo stitcher's per-pixel maps and the video
// converter's maps. Build one DualFisheyeGeometry per file and frame width.
//
// Conventions
// - A frame is W x W/2 pixels: lens A fills the left half, lens B the right
//   half. Pixel positions are (x, y) with the origin at the top-left pixel,
//   x to the right, y downwards. LensPixel() answers in the coordinates of
//   the lens's own half (lens B's x does NOT include the W/2 offset);
//   FramePixel() clamps into the half and adds the offset for lens B.
// - A lens direction is (theta, phi): theta the angle from that lens's axis,
//   phi the angle in its image (phi 0 points to +x, +pi/2 to +y, i.e. down).
//   Lens A looks forward (the centre of an equirectangular panorama), lens B
//   backward; each image shows the world unmirrored as seen from behind its
//   lens, up at the top.
// - The image radius at angle theta is Radius(theta) * column scale. The
//   column scale is a slowly varying factor around the circle
//   (column_radius_scale.h): the lens tables read it per grid column
//   (VideoColumnScale, 181 values); photo maps read it per output column
//   (PhotoColumnScale, W values, indexed by trunc((phi' + pi) / step + 0.5)
//   with step = 2 pi / W).
// - Lens B only: the column angle is first corrected for the distance between
//   the lenses by the seam mode (SeamColumnAngle), then, when the record has
//   seam segments, the seam warp moves (theta, phi) to (theta', phi')
//   (WarpLensB). Lens A is used as it stands.
//
// So for lens B at (theta, phi):
//   phi1 = SeamColumnAngle(phi);  WarpLensB(theta, phi1, &t2, &p2);
//   p = LensPixel(kLensB, t2, p2, scale);
//
// The continuous grid used by the lens tables is also available:
// GridPixel(lens, polar, longitude) gives, for the sphere direction at
// `polar` radians from lens A's axis and `longitude` radians around it, the
// unclamped pixel of that lens, reading the column scale continuously; at
// the table vertices (2-degree steps) it equals the table.
#include <cstdint>

#include "calibration/column_radius_scale.h"
#include "calibration/lens_curves.h"
#include "calibration/lens_records.h"
#include "calibration/seam_warp.h"

namespace kuvo {

enum FisheyeLensId { kLensA = 0, kLensB = 1 };

struct PixelPos {
  double x;
  double y;
};

// One lens circle scaled to the frame.
struct FisheyeLens {
  int cx = 0;             // centre, truncated toward zero after scaling
  int cy = 0;
  double radius = 0;      // circle radius in pixels (not truncated)
  double pixelsPerRho = 0;  // radius / L(fov / 2)
};

class DualFisheyeGeometry {
 public:
  // Result 0, or 1009 when the record's seam segment count exceeds the 50
  // segments it can hold. frameWidth is the full frame width (both halves).
  int Init(const DoubleFisheyeCameraPara& para, int frameWidth);

  const DoubleFisheyeCameraPara& para() const { return para_; }
  int frameWidth() const { return width_; }
  int halfWidth() const { return width_ / 2; }
  double scale() const { return scale_; }  // frame width / 1920
  const FisheyeLens& lens(int id) const { return lens_[id]; }
  const LensCurve& curve() const { return *curve_; }
  int seamMode() const { return seamMode_; }
  double fovRadians() const { return fov_; }
  double effectiveRatio() const { return ratio_; }
  const SeamWarp& seamWarp() const { return warp_; }

  // Image radius in pixels at theta radians from the axis of lens `id`,
  // before the column scale: L(theta) * radius / L(fov / 2).
  double Radius(int id, double theta) const;

  // Lens B's image angle for grid angle a (radians) under the seam mode:
  // mode 0 returns a; mode 1 corrects by the parallax between a point at
  // distance 250 and one at 1000 for lenses 12.5 apart; mode 2 by a fixed
  // offset of 12.5 at distance 1000.
  double SeamColumnAngle(double a) const;

  // Seam warp of lens B; identity when the record has no segments.
  void WarpLensB(double theta, double phi, double* thetaOut, double* phiOut) const {
    warp_.Apply(theta, phi, thetaOut, phiOut);
  }

  // Unclamped pixel of lens `id` in its half for final angles.
  PixelPos LensPixel(int id, double theta, double phi, double columnScale) const;

  // Clamps a lens pixel into its half ([0, W/2 - 1] both ways, a NaN gives
  // 0) and adds W/2 to x for lens B: the rule of the lens tables.
  PixelPos FramePixel(int id, PixelPos p) const;

  // 181 column scales of the lens tables (the last repeats the first).
  void VideoColumnScale(float out[181]) const;
  // W column scales of a photo map of output width W; built from
  // effectiveRatio() - 0.005 for the parallax-corrected lens models.
  void PhotoColumnScale(int outputWidth, float* out) const;

  // Continuous form of the lens tables (see the header comment).
  PixelPos GridPixel(int id, double polar, double longitude) const;
  // The column scale GridPixel uses at `longitude` radians around lens A's
  // axis (the video scale read continuously).
  double ColumnScaleAt(double longitude) const;

 private:
  DoubleFisheyeCameraPara para_{};
  int width_ = 0;
  double scale_ = 0;
  FisheyeLens lens_[2];
  const LensCurve* curve_ = nullptr;
  int seamMode_ = 0;
  double fov_ = 0;
  double ratio_ = 0;
  SeamWarp warp_;
  double scaleCurve_[kScaleCircle];
};

// Clamps v into [0, hi]; a NaN gives 0.
inline double ClampCoordinate(double v, double hi) {
  if (!(v >= 0)) return 0;
  return v > hi ? hi : v;
}

}  // namespace kuvo

namespace kuvo {

// Float-to-integer conversion of record values: truncation toward zero; a
// NaN gives 0 and values beyond the int range saturate, so hostile records
// cannot trigger undefined conversions.
int TruncateToInt(double v);

}  // namespace kuvo
