#include "ui/bars/float_layout.h"

namespace kuvo {

PanelPlacement PlacePanelButtons(ViewModeSet modes, bool bImage, int width) {
  PanelPlacement p;
  p.x.fill(-1);
  if (modes == ViewModeSet::kNone) return p;
  const bool fisheye = modes == ViewModeSet::kFisheye;
  const int firstMode = fisheye ? kPanelHalfball : kPanelSphere;
  // Distances from the right edge, as the panel has always placed them
  // (a still image has no Record, and its mode buttons sit one step
  // further apart from Reset).
  struct Offsets {
    int snapShot, record, direction, reset, mode1, mode2, mode3;
  };
  constexpr Offsets kStill{40, -1, 80, 120, 160, 190, 220};
  constexpr Offsets kVideo{40, 80, 120, 160, 190, 220, 250};
  const Offsets& o = bImage ? kStill : kVideo;
  const auto at = [width](int offset) { return offset < 0 ? -1 : width - offset; };
  p.x[kPanelSnapShot] = at(o.snapShot);
  p.x[kPanelRecord] = at(o.record);
  p.x[kPanelDirection] = at(o.direction);
  p.x[kPanelReset] = at(o.reset);
  p.x[firstMode] = at(o.mode1);
  p.x[firstMode + 1] = at(o.mode2);
  p.x[firstMode + 2] = at(o.mode3);
  // Keys steer a flat view out of a whole sphere: videos shown as one only,
  // a group apart to the left of the modes.
  if (!bImage && !fisheye) {
    p.x[kPanelKey] = at(330);
    p.x[kPanelPath] = at(300);
  }
  return p;
}

}  // namespace kuvo
