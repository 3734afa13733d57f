#pragma once
// The per-column radius scale of a dual-fisheye lens: the image radius is
// multiplied by a value that varies slowly around the circle, to absorb a
// slight asymmetry of the lenses. It is defined by 48 control values placed
// every 40 pixels around a 1920-pixel circle, joined linearly.

namespace kuvo {

inline constexpr int kScaleCircle = 1920;

// The 1920-entry curve for ratio f: the 48 control values f + d_k
// (d_k rising from k = 27 to a plateau of 0.013 over k = 34..38 and falling
// back to 0 at k = 46) joined linearly, entry 40k + 20 holding control k.
void BuildRadiusScaleCurve(double f, double curve[kScaleCircle]);

// `count` samples of that curve at p = j * 1920 / count (j = 0..count-1), the
// position accumulated in single precision as the lens tables do, read by
// linear interpolation (wrapping past the last entry). Video tables use
// count 180 (their column 180 repeats column 0); photo maps one per output
// column.
void SampleRadiusScale(const double curve[kScaleCircle], int count, float* out);

// Continuous reading of the curve at position p in [0, 1920), wrapping.
double RadiusScaleAt(const double curve[kScaleCircle], double p);

}  // namespace kuvo
