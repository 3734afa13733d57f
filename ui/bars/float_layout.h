#pragma once
// Which buttons the floating panel shows for a file, and where: one row of
// 30 x 30 buttons aligned to the panel's right edge. Plain C++, so the
// tables are checked without a window.
#include <array>

#include "calibration/file_acceptance.h"

namespace kuvo {

// The panel's buttons, in the order of its template.
enum PanelButton : int {
  kPanelSnapShot,
  kPanelRecord,
  kPanelDirection,
  kPanelReset,
  kPanelSphere,  // the six modes follow in mode order
  kPanelTile,
  kPanelPlanet,
  kPanelHalfball,
  kPanelIndome,
  kPanelLayer,
  kPanelKey,   // stores the view at the current time in the file's path
  kPanelPath,  // the path's menu: follow, import, export
  kPanelButtonCount
};

constexpr int kPanelButtonSize = 30;

struct PanelPlacement {
  // x of each button, or -1 when it is hidden.
  std::array<int, kPanelButtonCount> x;
};

// `modes`: the file's view-mode set; `bImage`: a still image (no Record);
// `width`: the panel's client width.
PanelPlacement PlacePanelButtons(ViewModeSet modes, bool bImage, int width);

}  // namespace kuvo
