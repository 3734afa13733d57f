#pragma once
// Where the window keeps the keyframe path of each video across restarts:
// "$XDG_DATA_HOME/kuvo-player/paths/<key>.json", the key taken from the
// file's content, so a renamed or moved copy finds its path and another
// clip that happens to have the same name does not. A stored file is read
// with the same checks as an imported one.
#include <string>

#include "keyframes/view_path.h"

namespace kuvo::app {

// SHA-256 (hex) of the file's size and of its first and last mebibyte:
// cheap for clips of many gigabytes, and a re-encoded or cut copy differs.
// Empty, with the reason in `error`, when the file cannot be read.
std::string MediaContentKey(const std::string& mediaFile, std::string* error);

// The stored path's file name for `mediaFile`, its folder created. Empty,
// with the reason, when the file or the data folder cannot be had.
std::string StoredPathFile(const std::string& mediaFile, std::string* error);

enum class StoredPathState {
  kNone,     // nothing stored for this file
  kLoaded,   // *path filled
  kRefused,  // a stored file that does not read as a path; the reason in *error
};
StoredPathState LoadStoredPath(const std::string& mediaFile, keyframes::ViewPath* path, std::string* error);

// Stores the path (a path without keys removes the stored file). False,
// with the reason, when it could not be written.
bool SaveStoredPath(const std::string& mediaFile, const keyframes::ViewPath& path, std::string* error);

// The same for a stored file already named by StoredPathFile: a window that
// keeps a video open names it once instead of reading the video again at
// every change.
StoredPathState LoadStoredPathFile(const std::string& storedFile, keyframes::ViewPath* path, std::string* error);
bool SaveStoredPathFile(const std::string& storedFile, const keyframes::ViewPath& path, std::string* error);

// Writes a path as a JSON file the way every path file is written: whole
// or not at all. False with "<file>: <reason>".
bool WriteViewPathFile(const std::string& file, const keyframes::ViewPath& path, std::string* error);

}  // namespace kuvo::app
