/*
 * Sets up a DualFisheyeGeometry from a decoded record and a frame width, then maps sphere
 * directions to pixels in each lens half. Init must run first: it picks the lens curve and seam
 * mode from the lens model, scales both circles from the 1920-wide reference to the frame, sets up
 * the seam warp and builds the column radius scale curve that VideoColumnScale, PhotoColumnScale
 * and ColumnScaleAt read. GridPixel chains the steps: column scale, then for lens B seam
 * correction and warp, then LensPixel.
 */
#include "calibration/lens_geometry.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "calibration/calibration_codes.h"

namespace kuvo {

namespace {

constexpr double kPi = std::numbers::pi;

FisheyeLens ScaleCircle(const PfCircle& c, double s, double rhoAtHalfFov) {
  FisheyeLens lens;
  lens.cx = TruncateToInt(c.x * s);
  lens.cy = TruncateToInt(c.y * s);
  lens.radius = c.r * s;
  // Makes rho at half the field of view land on the circle's radius; e.g. rhoAtHalfFov 1.2 and
  // radius 480 give 400 pixels per rho.
  lens.pixelsPerRho = lens.radius / rhoAtHalfFov;
  return lens;
}

}  // namespace

int TruncateToInt(double v) {
  // Only a NaN compares unequal to itself.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int>::min();
  return int(v);
}

int DualFisheyeGeometry::Init(const DoubleFisheyeCameraPara& para, int frameWidth) {
  // Checked before anything is stored, so a failing Init leaves the object unchanged.
  if (para.lPointNum > kMaxSeamSegments) return kCalibLensItemBad;
  para_ = para;
  width_ = frameWidth;
  // For example, a 3840-wide frame gives 2.0.
  scale_ = frameWidth / 1920.0;
  const LensModelInfo model = LensModelOf(para.lLensModel);
  curve_ = &GetLensCurve(model.curve);
  seamMode_ = model.seamMode;
  fov_ = para.fFov * (kPi / 180);
  ratio_ = EffectiveRatio(para.lLensModel, para.fRatio);
  const double rhoAtHalfFov = LensCurveLookup(*curve_, fov_ / 2);
  lens_[kLensA] = ScaleCircle(para.stPoint1, scale_, rhoAtHalfFov);
  lens_[kLensB] = ScaleCircle(para.stPoint2, scale_, rhoAtHalfFov);
  warp_.Setup(para);
  BuildRadiusScaleCurve(ratio_, scaleCurve_);
  return kCalibOk;
}

double DualFisheyeGeometry::Radius(int id, double theta) const {
  return LensCurveLookup(*curve_, theta) * lens_[id].pixelsPerRho;
}

double DualFisheyeGeometry::SeamColumnAngle(double a) const {
  switch (seamMode_) {
    case 1:
      // At a = 0 both atan2 terms are 0 and a is returned; at a = pi/2 they are about pi/2 +
      // 0.0500 and pi/2 + 0.0125, so the result is about pi/2 - 0.0375.
      return a - (std::atan2(250 * std::sin(a), 250 * std::cos(a) - 12.5) -
                  std::atan2(1000 * std::sin(a), 1000 * std::cos(a) - 12.5));
    case 2: return std::atan2(1000 * std::sin(a) - 12.5, 1000 * std::cos(a));
    default: return a;
  }
}

PixelPos DualFisheyeGeometry::LensPixel(int id, double theta, double phi,
                                        double columnScale) const {
  const double rho = Radius(id, theta) * columnScale;
  return {lens_[id].cx + rho * std::cos(phi), lens_[id].cy + rho * std::sin(phi)};
}

PixelPos DualFisheyeGeometry::FramePixel(int id, PixelPos p) const {
  // Integer division first: W = 3840 gives hi = 1919.
  const double hi = width_ / 2 - 1;
  PixelPos out{ClampCoordinate(p.x, hi), ClampCoordinate(p.y, hi)};
  if (id == kLensB) out.x += width_ / 2;
  return out;
}

void DualFisheyeGeometry::VideoColumnScale(float out[181]) const {
  // 180 samples about 10.67 entries apart; out[180] then closes the circle.
  SampleRadiusScale(scaleCurve_, 180, out);
  out[180] = out[0];
}

void DualFisheyeGeometry::PhotoColumnScale(int outputWidth, float* out) const {
  if (!UsesPhotoRatioReduction(para_.lLensModel)) {
    SampleRadiusScale(scaleCurve_, outputWidth, out);
    return;
  }
  // A separate reduced curve per call; scaleCurve_ itself stays as Init built it.
  std::vector<double> reduced(kScaleCircle);
  BuildRadiusScaleCurve(ratio_ - 0.005, reduced.data());
  SampleRadiusScale(reduced.data(), outputWidth, out);
}

double DualFisheyeGeometry::ColumnScaleAt(double longitude) const {
  // A full turn of 2 pi maps to the 1920 entries, so longitude pi reads entry 960.
  return RadiusScaleAt(scaleCurve_, longitude / (2 * kPi) * kScaleCircle);
}

PixelPos DualFisheyeGeometry::GridPixel(int id, double polar, double longitude) const {
  const double columnScale = ColumnScaleAt(longitude);
  if (id == kLensA) return LensPixel(kLensA, polar, -longitude, columnScale);
  double theta = 0, phi = 0;
  // Lens B looks backward, so the polar angle from lens A's axis becomes pi - polar, and the
  // longitude is turned by pi before the seam correction.
  WarpLensB(kPi - polar, SeamColumnAngle(longitude - kPi), &theta, &phi);
  return LensPixel(kLensB, theta, phi, columnScale);
}

}  // namespace kuvo
