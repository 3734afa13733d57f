#include <new>

#include "engine/camera_probe.h"
#include "engine/vlc_player.h"

namespace kuvo {

namespace {
// Both tables have the dual-fisheye size; a single fisheye uses fewer rows
// of table A.
constexpr int kTableFloats = 18824;
}  // namespace

int CVlcPlayer::ProbeFile(bool bImage, const std::string& path) {
  // The tables are made once and reused for every later file.
  if (!pTableA) pTableA.reset(new (std::nothrow) float[kTableFloats]);
  if (!pTableB) pTableB.reset(new (std::nothrow) float[kTableFloats]);
  if (!pTableA || !pTableB) return -1;
  CameraProbe probe;
  const int result = ProbeCameraFile(bImage, path, pTableA.get(), pTableB.get(), &probe);
  nCameraType = probe.nCameraType;
  nWidth = probe.nWidth;
  nHeight = probe.nHeight;
  nStartMode = probe.nStartMode;
  eViewModes = probe.modes;
  return result;
}

}  // namespace kuvo
