#pragma once
// Which files the program shows, and how. The player, the floating panel's
// buttons and `kuvo-cli view` all ask this one function, so a file the
// player plays is one the command line draws, in the same view modes.
#include <cstdint>
#include <functional>

namespace kuvo {

// The view modes a file is shown in.
enum class ViewModeSet {
  kNone,       // shown, but no view-mode buttons fit it (a frame that is not 2:1)
  kFisheye,    // Halfball, Indome, Layer (a single-fisheye camera)
  kPanorama,   // Sphere, Tile, Planet (a dual-fisheye camera or a 2:1 frame)
};

struct FileAcceptance {
  bool bAccepted = false;    // false: not from a qualified camera and not stitched
  bool bLensTables = false;  // lens tables must be built from the record (and their
                             // failure refuses the file)
  ViewModeSet modes = ViewModeSet::kNone;
  int32_t nStartMode = 2;    // the renderer's mode when the file opens
};

// cameraType: ReadCameraType's answer; width x height: the frame size (0
// when unknown). isStitched is asked only when the camera type alone does
// not decide (it reads the file).
FileAcceptance DecideFileAcceptance(int32_t cameraType, int width, int height,
                                    const std::function<bool()>& isStitched);

// Whether view mode `mode` (0 .. 5) is one of the set's.
bool ModeInSet(ViewModeSet set, int mode);

}  // namespace kuvo
