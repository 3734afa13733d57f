#pragma once
// A keyframe path steers the view through a clip: each key is a time in
// seconds of the source and the view (yaw, pitch, field of view, in the
// player's own camera degrees) the picture shows then; the whole path is
// drawn in one view mode. Between keys the view moves along cubic Hermite
// curves whose slopes are shared at every key, so value and speed are
// continuous; a key may instead be reached along a straight line. Yaw takes
// the shorter turn between two keys. Before the first key and after the
// last the view holds still.
#include <optional>
#include <string>
#include <vector>

namespace kuvo::keyframes {

enum class PathMode { kTile, kPlanet };
enum class Arrival { kSmooth, kLinear };

struct ViewKey {
  double time = 0;  // seconds from the start of the source
  double yaw = 0;
  double pitch = 0;
  double fov = 0;
  Arrival arrival = Arrival::kSmooth;
};

struct CameraView {
  double yaw = 0;  // in (-180, 180]
  double pitch = 0;
  double fov = 0;
};

struct FovRange {
  double lo, hi;
};

constexpr double kMinPitch = -90;
constexpr double kMaxPitch = 90;
// Tile: from a close crop to the widest view that still fills a 16:9
// picture; planet: the player's little-planet range.
FovRange FovRangeOf(PathMode mode);

const char* ModeName(PathMode mode);
std::optional<PathMode> ModeByName(const std::string& name);

struct ViewPath {
  PathMode mode = PathMode::kTile;
  std::vector<ViewKey> keys;  // times strictly increasing
};

// The view at `time` seconds; pitch and field of view stay in their ranges
// where a curve would swing past them. The path needs at least one key.
CameraView ViewAt(const ViewPath& path, double time);

// Stores `key`, keeping the keys in time order; a key less than `nearSeconds`
// from an existing one replaces it. Returns the key's index.
size_t SetKey(ViewPath* path, const ViewKey& key, double nearSeconds);

// Yaw brought into (-180, 180].
double WrapYaw(double yaw);

}  // namespace kuvo::keyframes
