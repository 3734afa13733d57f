#pragma once
// Keyframe paths as JSON files:
//
//   {"version": 1, "mode": "tile",
//    "keys": [{"time": 0, "yaw": 90, "pitch": 0, "fov": 90},
//             {"time": 4.5, "yaw": -120, "pitch": 10, "fov": 70, "arrival": "linear"}]}
//
// "arrival" is "smooth" (the default) or "linear". Other members are
// ignored. Reading checks everything a path needs; a refusal names the
// member and the key, e.g. "keys[2].pitch: 95 is outside -90..90".
#include <string>

#include "keyframes/view_path.h"

namespace kuvo::keyframes {

constexpr int kPathVersion = 1;
// Larger files are refused before parsing.
constexpr size_t kMaxPathBytes = 16 << 20;

// True and *path filled, or false with the reason in *error (and *path
// untouched).
bool ReadViewPath(const std::string& text, ViewPath* path, std::string* error);

// The file's text of a path (which must be valid), ending in a newline.
std::string WriteViewPath(const ViewPath& path);

// The same for files: false with "<file>: <reason>" when unreadable.
bool LoadViewPath(const std::string& file, ViewPath* path, std::string* error);

}  // namespace kuvo::keyframes
