#pragma once
// The lens curves: for each lens design, the relative image radius rho as a
// function of the angle theta (radians) from the optical axis, sampled at
// fixed angles and read between samples with a five-point Lagrange
// polynomial. Only ratios of rho matter; callers scale by the lens circle.
#include <cstdint>

namespace kuvo {

enum class LensCurveId { kA, kB, kC, kD, kE, kS };

struct LensCurve {
  const double* theta;  // increasing, theta[0] == 0
  const double* rho;    // rho[0] == 0
  int count;
};

const LensCurve& GetLensCurve(LensCurveId id);

// rho at `theta` (radians). Below 0 gives 0. Beyond the last sample the
// polynomial through the last five samples extrapolates.
double LensCurveLookup(const LensCurve& curve, double theta);

// Seam modes of lens B: how its column angles are corrected for the distance
// between the two lenses. 0 none, 1 parallax between a near (250) and far
// (1000) point, 2 a fixed offset at distance 1000.
struct LensModelInfo {
  LensCurveId curve;
  int seamMode;
};
LensModelInfo LensModelOf(int32_t lensModel);

// The ratio the column radius scale is built from, with the per-model
// offsets of lens models 300/301 (+0.003) and 3 (-0.003).
double EffectiveRatio(int32_t lensModel, float fRatio);

// Photo maps build their column radius scale from EffectiveRatio - 0.005 for
// these lens models (the parallax-corrected designs).
bool UsesPhotoRatioReduction(int32_t lensModel);

}  // namespace kuvo
