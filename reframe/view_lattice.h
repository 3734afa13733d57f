#pragma once
// The flat picture of one view of a 360 frame, built the way the player
// draws it (same camera, same lens tables' geometry, same seam blend) but without a display: for every view a lattice over the output
// picture holds the source position of each node, and the stitcher's
// lattice kernel samples the frame bilinearly between them.
//
//   ViewLattice lattice;
//   lattice.InitDualFisheye(para, 3840, 1920, 1920, 1080, PathMode::kTile);  // once
//   for each frame:
//     lattice.Build(ViewAt(path, time));          // the nodes of this view (kept while it holds)
//     lattice.Render(source, destination);        // strips over the cores
//
// Positions follow the renderer's texture convention (a texture coordinate
// u samples the frame at u * width - 0.5), so a reframed frame matches the
// player's picture of it. Where a view looks past the sphere (corners of a
// wide tile) the picture is black, as on screen.
#include <memory>
#include <vector>

#include "calibration/lens_geometry.h"
#include "keyframes/view_path.h"
#include "stitch/lattice_maps.h"
#include "stitch/remap.h"

namespace kuvo::reframe {

// Largest output side.
constexpr int kMaxOutputSide = 4096;

class ViewLattice {
 public:
  ViewLattice();
  ~ViewLattice();
  ViewLattice(const ViewLattice&) = delete;
  ViewLattice& operator=(const ViewLattice&) = delete;

  // Frames of sourceWidth x sourceHeight (even, 2:1) into pictures of
  // outputWidth x outputHeight (even, 16 to kMaxOutputSide). 0, a
  // calibration result code for a record no camera has, or 0x8001 (bad sizes).
  int InitDualFisheye(const DoubleFisheyeCameraPara& para, int sourceWidth, int sourceHeight, int outputWidth,
                      int outputHeight, keyframes::PathMode mode);
  // An equirectangular panorama.
  int InitPanorama(int sourceWidth, int sourceHeight, int outputWidth, int outputHeight, keyframes::PathMode mode);

  // The lattice of one view. The view of the last build keeps its lattice:
  // a path holds still before its first key and after its last, and a
  // single key holds for the whole clip.
  void Build(const keyframes::CameraView& view);
  // The picture of the last built view from a planar 4:2:0 frame (planes
  // readable stitch::kRemapReadSlack bytes past their end).
  void Render(const stitch::SourcePicture& source, const stitch::DestinationPicture& destination);

  const stitch::LatticeMaps& maps() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace kuvo::reframe
