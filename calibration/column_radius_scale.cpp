/*
 * Builds the 1920-entry per-column radius scale from 48 control values and reads it back, either
 * as a fixed number of samples or at any position, both by linear interpolation that wraps around
 * the circle. BuildRadiusScaleCurve must fill the array before either reader uses it.
 */
#include "calibration/column_radius_scale.h"

#include <cmath>
#include <limits>

namespace kuvo {

namespace {

constexpr int kControls = 48;
constexpr int kSpacing = kScaleCircle / kControls;  // 40

double ControlOffset(int k) {
  constexpr double kStep = 0.0018;
  constexpr double kPlateau = 0.013;
  // Worked values: k = 27 gives 0.0018, k = 33 gives 0.0126, k = 34..38 give the 0.013 plateau, k
  // = 45 gives 0.0018, and every other k gives 0.
  if (k >= 27 && k <= 33) return kStep * (k - 26);
  if (k >= 34 && k <= 38) return kPlateau;
  if (k >= 39 && k <= 45) return kStep * (46 - k);
  return 0;
}

}  // namespace

void BuildRadiusScaleCurve(double f, double curve[kScaleCircle]) {
  double control[kControls];
  for (int k = 0; k < kControls; ++k) control[k] = f + ControlOffset(k);
  for (int k = 0; k < kControls; ++k) {
    const double from = control[k];
    const double to = control[(k + 1) % kControls];
    // Segment k fills entries 40k+20 to 40k+59 (mod 1920), ramping from control k to control k+1;
    // segment 47 wraps, so entries 0..19 hold the ramp from control 47 back to control 0.
    for (int j = kSpacing / 2; j < kSpacing + kSpacing / 2; ++j) {
      curve[(kSpacing * k + j) % kScaleCircle] = from + (j - kSpacing / 2) * (to - from) / kSpacing;
    }
  }
}

void SampleRadiusScale(const double curve[kScaleCircle], int count, float* out) {
  // With count 180 the step is 10.666..., accumulated in float, so late positions drift slightly
  // from exact multiples.
  const float step = float(double(kScaleCircle) / count);
  float p = 0;
  for (int j = 0; j < count; ++j, p += step) {
    const int i = int(p);
    const double frac = double(p) - i;
    out[j] = float((1 - frac) * curve[i % kScaleCircle] + frac * curve[(i + 1) % kScaleCircle]);
  }
}

double RadiusScaleAt(const double curve[kScaleCircle], double p) {
  if (!std::isfinite(p)) return std::numeric_limits<double>::quiet_NaN();
  // fmod keeps the sign of p, so -1 becomes 1919 after the correction below.
  p = std::fmod(p, double(kScaleCircle));
  if (p < 0) p += kScaleCircle;
  const int i = int(p);
  const double frac = p - i;
  return (1 - frac) * curve[i % kScaleCircle] + frac * curve[(i + 1) % kScaleCircle];
}

}  // namespace kuvo
