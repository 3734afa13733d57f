#include <algorithm>
#include <new>

#include "engine/camera_probe.h"
#include "engine/camera_probe_task.h"
#include "engine/vlc_player.h"

namespace kuvo {

namespace {
// Both tables have the dual-fisheye size; a single fisheye uses fewer rows
// of table A.
constexpr int kTableFloats = 18824;
}  // namespace

int CVlcPlayer::ProbeFile(bool bImage, const std::string& path, const ProbeWait& wait) {
  // The tables are made once and reused for every later file.
  if (!pTableA) pTableA.reset(new (std::nothrow) float[kTableFloats]);
  if (!pTableB) pTableB.reset(new (std::nothrow) float[kTableFloats]);
  if (!pTableA || !pTableB) return -1;
  CameraProbeTask task(bImage, path);
  const int waited = wait ? wait(task) : (task.WaitWithin(kProbeTimeLimit) ? 0 : kProbeTimedOut);
  const int result = waited != 0 ? waited : task.Result();
  const CameraProbe probe = waited != 0 ? CameraProbe() : task.Probe();
  if (waited == 0) {
    std::copy_n(task.TableA(), kTableFloats, pTableA.get());
    std::copy_n(task.TableB(), kTableFloats, pTableB.get());
  }
  m_lastProbe = probe;
  nCameraType = probe.nCameraType;
  nWidth = probe.nWidth;
  nHeight = probe.nHeight;
  nStartMode = probe.nStartMode;
  eViewModes = probe.modes;
  return result;
}

}  // namespace kuvo
