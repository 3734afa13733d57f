#include "calibration/file_acceptance.h"

#include "calibration/camera_types.h"

namespace kuvo {

namespace {
constexpr int32_t kPlanetMode = 2;
constexpr int32_t kHalfballMode = 3;

bool TwoToOne(int width, int height) { return height > 0 && width == 2 * height; }
}  // namespace

FileAcceptance DecideFileAcceptance(int32_t cameraType, int width, int height,
                                    const std::function<bool()>& isStitched) {
  FileAcceptance a;
  if (cameraType == kCameraSingleFisheye) {
    a.bAccepted = true;
    a.bLensTables = true;
    a.modes = ViewModeSet::kFisheye;
    a.nStartMode = kHalfballMode;
    return a;
  }
  a.nStartMode = kPlanetMode;
  if (cameraType == kCameraDualFisheye) {
    a.bAccepted = true;
    a.bLensTables = true;
    a.modes = ViewModeSet::kPanorama;
    return a;
  }
  // A qualified camera whose record says the frame needs no lens tables, or
  // a panorama some stitcher marked: shown as an equirectangular frame.
  a.bAccepted = cameraType == kCameraReportedHigh || (isStitched && isStitched());
  if (a.bAccepted && TwoToOne(width, height)) a.modes = ViewModeSet::kPanorama;
  return a;
}

bool ModeInSet(ViewModeSet set, int mode) {
  switch (set) {
    case ViewModeSet::kFisheye:
      return mode >= kHalfballMode && mode <= kHalfballMode + 2;
    case ViewModeSet::kPanorama:
      return mode >= 0 && mode <= kPlanetMode;
    case ViewModeSet::kNone:
      break;
  }
  return false;
}

}  // namespace kuvo
