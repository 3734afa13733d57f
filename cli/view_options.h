#pragma once
// The view a window command draws (view, record): its mode and camera, and
// the size of the picture. Both commands take these words alike, so a script
// that draws a still with "view" records the same view with "record".
#include <optional>
#include <string>

namespace kuvo::cli {

struct ViewOptions {
  // The picture's size when --size is not given differs by command.
  ViewOptions(int defaultWidth, int defaultHeight) : width(defaultWidth), height(defaultHeight) {}

  int mode = -1;  // the renderer's mode number, -1 when not given
  std::optional<float> yaw, pitch, fov;
  int width;
  int height;
};

// The mode number of "sphere", "tile", "planet", "halfball", "indome" or
// "layer"; -1 for any other name.
int ModeByName(const char* name);

// Degrees for --yaw, --pitch and --fov: a whole text that is a finite float.
bool ParseDegrees(const char* text, std::optional<float>* out);

enum class ViewOptionRead {
  kNotViewOption,  // another word: the command reads it itself
  kTaken,          // read, with its value; *i is on the value
  kRefused,        // a view option with a value it cannot use; *why says so
};

// Reads argv[*i] if it is --mode, --yaw, --pitch, --fov or --size with a value
// after it. --size takes WxH, each side from 16 to maxSide.
ViewOptionRead ReadViewOption(int argc, char** argv, int* i, int maxSide, ViewOptions* o, std::string* why);

}  // namespace kuvo::cli
