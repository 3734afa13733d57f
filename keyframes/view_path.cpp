#include "keyframes/view_path.h"

#include <algorithm>
#include <cmath>

namespace kuvo::keyframes {

namespace {

// Values of one quantity at the keys, with the slopes the curve takes there.
struct Track {
  std::vector<double> value;
  std::vector<double> slope;
};

double SegmentSlope(const std::vector<ViewKey>& keys, const std::vector<double>& v, size_t i) {
  return (v[i + 1] - v[i]) / (keys[i + 1].time - keys[i].time);
}

// Segment i runs from key i to key i + 1 and is straight when key i + 1 is
// reached linearly. A key joining two curves takes the Catmull-Rom slope; a
// key beside a straight segment takes that segment's slope, so the curve
// leaves or meets it without a jolt; the end keys take none, matching the
// hold beyond them.
Track MakeTrack(const std::vector<ViewKey>& keys, std::vector<double> value) {
  const size_t n = keys.size();
  Track t{std::move(value), std::vector<double>(n, 0.0)};
  for (size_t k = 1; k + 1 < n; ++k) {
    if (keys[k].arrival == Arrival::kLinear) {
      t.slope[k] = SegmentSlope(keys, t.value, k - 1);
    } else if (keys[k + 1].arrival == Arrival::kLinear) {
      t.slope[k] = SegmentSlope(keys, t.value, k);
    } else {
      t.slope[k] = (t.value[k + 1] - t.value[k - 1]) / (keys[k + 1].time - keys[k - 1].time);
    }
  }
  return t;
}

double Evaluate(const std::vector<ViewKey>& keys, const Track& t, size_t i, double time) {
  const double h = keys[i + 1].time - keys[i].time;
  const double s = (time - keys[i].time) / h;
  const double p0 = t.value[i], p1 = t.value[i + 1];
  if (keys[i + 1].arrival == Arrival::kLinear) return p0 + (p1 - p0) * s;
  const double s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * h * t.slope[i] + (-2 * s3 + 3 * s2) * p1 +
         (s3 - s2) * h * t.slope[i + 1];
}

}  // namespace

FovRange FovRangeOf(PathMode mode) { return mode == PathMode::kTile ? FovRange{30, 90} : FovRange{100, 160}; }

const char* ModeName(PathMode mode) { return mode == PathMode::kTile ? "tile" : "planet"; }

std::optional<PathMode> ModeByName(const std::string& name) {
  if (name == "tile") return PathMode::kTile;
  if (name == "planet") return PathMode::kPlanet;
  return std::nullopt;
}

double WrapYaw(double yaw) {
  double y = std::fmod(yaw, 360.0);
  if (y <= -180) y += 360;
  if (y > 180) y -= 360;
  return y;
}

CameraView ViewAt(const ViewPath& path, double time) {
  const std::vector<ViewKey>& keys = path.keys;
  if (keys.empty()) return {};
  const FovRange range = FovRangeOf(path.mode);
  auto limited = [&](double yaw, double pitch, double fov) {
    return CameraView{WrapYaw(yaw), std::clamp(pitch, kMinPitch, kMaxPitch), std::clamp(fov, range.lo, range.hi)};
  };
  if (keys.size() == 1 || !(time > keys.front().time)) {
    return limited(keys.front().yaw, keys.front().pitch, keys.front().fov);
  }
  if (time >= keys.back().time) return limited(keys.back().yaw, keys.back().pitch, keys.back().fov);
  const size_t i = static_cast<size_t>(
      std::upper_bound(keys.begin(), keys.end(), time, [](double t, const ViewKey& k) { return t < k.time; }) -
      keys.begin() - 1);
  // Each yaw is taken to the turn nearest the one before it.
  std::vector<double> yaw(keys.size()), pitch(keys.size()), fov(keys.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    yaw[k] = k == 0 ? keys[0].yaw : yaw[k - 1] + WrapYaw(keys[k].yaw - yaw[k - 1]);
    pitch[k] = keys[k].pitch;
    fov[k] = keys[k].fov;
  }
  return limited(Evaluate(keys, MakeTrack(keys, yaw), i, time), Evaluate(keys, MakeTrack(keys, pitch), i, time),
                 Evaluate(keys, MakeTrack(keys, fov), i, time));
}

size_t SetKey(ViewPath* path, const ViewKey& key, double nearSeconds) {
  std::vector<ViewKey>& keys = path->keys;
  for (size_t k = 0; k < keys.size(); ++k) {
    if (std::fabs(keys[k].time - key.time) < nearSeconds) {
      keys[k] = key;
      std::sort(keys.begin(), keys.end(), [](const ViewKey& a, const ViewKey& b) { return a.time < b.time; });
      for (size_t j = 0; j < keys.size(); ++j)
        if (keys[j].time == key.time) return j;
    }
  }
  const auto at = std::upper_bound(keys.begin(), keys.end(), key.time,
                                   [](double t, const ViewKey& k) { return t < k.time; });
  const auto inserted = keys.insert(at, key);
  return static_cast<size_t>(inserted - keys.begin());
}

}  // namespace kuvo::keyframes
