/*
 * Reads the view words shared by the window commands. A command's argument loop calls
 * ReadViewOption on argv[*i]; when the word is a view option it advances *i onto the value and
 * fills one ViewOptions field through ModeByName, ParseDegrees or a WxH scan.
 */
#include "cli/view_options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kuvo::cli {

int ModeByName(const char* name) {
  static const char* const kNames[] = {"sphere", "tile", "planet", "halfball", "indome", "layer"};
  // The index in kNames is the mode number, so the order of the names fixes the numbers.
  for (int i = 0; i < 6; ++i) {
    if (!std::strcmp(name, kNames[i])) return i;
  }
  return -1;
}

bool ParseDegrees(const char* text, std::optional<float>* out) {
  char* end = nullptr;
  const float v = std::strtof(text, &end);
  // Refuses empty text, trailing characters such as "90deg", and infinities or NaN.
  if (end == text || *end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

ViewOptionRead ReadViewOption(int argc, char** argv, int* i, int maxSide, ViewOptions* o, std::string* why) {
  const char* arg = argv[*i];
  // An option given as the last word has no value, so it is left to the command rather than
  // refused.
  if (*i + 1 >= argc) return ViewOptionRead::kNotViewOption;
  std::optional<float>* angle = !std::strcmp(arg, "--yaw")     ? &o->yaw
                                : !std::strcmp(arg, "--pitch") ? &o->pitch
                                : !std::strcmp(arg, "--fov")   ? &o->fov
                                                               : nullptr;
  if (angle) {
    if (ParseDegrees(argv[++*i], angle)) return ViewOptionRead::kTaken;
    *why = std::string(arg) + " needs a number of degrees";
    return ViewOptionRead::kRefused;
  }
  if (!std::strcmp(arg, "--mode")) {
    o->mode = ModeByName(argv[++*i]);
    if (o->mode >= 0) return ViewOptionRead::kTaken;
    *why = "unknown mode";
    return ViewOptionRead::kRefused;
  }
  if (!std::strcmp(arg, "--size")) {
    char tail = 0;
    // The trailing %c catches extra text: "640x480" scans 2 items, "640x480p" scans 3 and is
    // refused.
    if (std::sscanf(argv[++*i], "%dx%d%c", &o->width, &o->height, &tail) != 2 || o->width < 16 || o->height < 16 ||
        o->width > maxSide || o->height > maxSide) {
      *why = "--size needs WxH, each from 16 to " + std::to_string(maxSide);
      return ViewOptionRead::kRefused;
    }
    return ViewOptionRead::kTaken;
  }
  return ViewOptionRead::kNotViewOption;
}

}  // namespace kuvo::cli
