// libFuzzer target: any bytes as a keyframe path file. A path that is read
// must give finite views in range at any time and write back to a text that
// reads as the same path.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "keyframes/path_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuvo::keyframes;
  ViewPath path;
  std::string error;
  if (!ReadViewPath(std::string(reinterpret_cast<const char*>(data), size), &path, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  const FovRange range = FovRangeOf(path.mode);
  const double last = path.keys.back().time;
  for (int i = -1; i <= 17; ++i) {
    const CameraView v = ViewAt(path, last * i / 16.0);
    if (!std::isfinite(v.yaw) || v.yaw <= -180 || v.yaw > 180) std::abort();
    if (!(v.pitch >= kMinPitch && v.pitch <= kMaxPitch && v.fov >= range.lo && v.fov <= range.hi)) std::abort();
  }
  ViewPath back;
  if (!ReadViewPath(WriteViewPath(path), &back, &error) || back.keys.size() != path.keys.size()) std::abort();
  for (size_t k = 0; k < path.keys.size(); ++k) {
    if (back.keys[k].time != path.keys[k].time || back.keys[k].yaw != path.keys[k].yaw) std::abort();
  }
  return 0;
}
