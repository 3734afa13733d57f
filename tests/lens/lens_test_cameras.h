#pragma once
// Lens records used by the lens tests; reference_values.py builds the same.
#include <cmath>
#include <cstring>

#include "calibration/lens_records.h"

namespace kuvo::test {

inline DoubleFisheyeCameraPara DualCamera(int lensModel, float ratio = 1.0f, float fov = 200.0f) {
  DoubleFisheyeCameraPara p;
  std::memset(&p, 0, sizeof p);
  p.fFov = fov;
  p.lLensModel = lensModel;
  p.stPoint1 = {478.5f, 481.25f, 466.0f};
  p.stPoint2 = {482.25f, 479.5f, 468.5f};
  p.fRatio = ratio;
  return p;
}

// Eight seam segments: the first target segment straddles the +-pi cut and
// source segments 3 and 4 are out of intercept order.
inline void AddSeamSegments(DoubleFisheyeCameraPara* p) {
  p->lPointNum = 8;
  p->mstPf1[0] = {1900, 380, 126, 580};
  for (int i = 1; i < 8; ++i) p->mstPf1[i] = {240.0f * i + 120, 380, 240.0f * i + 126, 580};
  for (int i = 0; i < 8; ++i) {
    p->mstPf2[i] = {240.0f * i + 120 + 8.0f * (i % 3), 585, 240.0f * i + 128, 385};
  }
  std::swap(p->mstPf2[3], p->mstPf2[4]);
}

// The record the lens fuzzer writes its input over: both circles alike and
// eight plain seam segments, so short inputs reach every field.
inline DoubleFisheyeCameraPara FuzzBaseCamera() {
  DoubleFisheyeCameraPara p = DualCamera(300, 1.0f, 204.0f);
  p.stPoint1 = p.stPoint2 = {480, 480, 470};
  p.lPointNum = 8;
  for (int i = 0; i < 8; ++i) {
    p.mstPf1[i] = {240.0f * i + 120, 300, 240.0f * i + 120, 660};
    p.mstPf2[i] = {240.0f * i + 126, 664, 240.0f * i + 123, 300};
  }
  return p;
}

}  // namespace kuvo::test
