#pragma once
// Seam warp of lens B: a piecewise-linear remapping of lens B's image angle
// (and, with it, of its angle from the axis) that moves the seam segments as
// lens B sees them (the source lines) onto where they should appear in the
// panorama (the target lines). Each segment becomes a line
//   angle = slope * polar + icpt
// in the (angle, polar) plane of a 1920 x 960 equirectangular frame.
#include "calibration/lens_records.h"

namespace kuvo {

class SeamWarp {
 public:
  // Builds the lines of the first `lPointNum` segments of both tables. A
  // count of 0 or below means no warp; the caller rejects counts above 50.
  void Setup(const DoubleFisheyeCameraPara& para);

  bool active() const { return count_ > 0; }

  // (theta, phi) of lens B -> (theta', phi'); phi' is kept below pi.
  void Apply(double theta, double phi, double* thetaOut, double* phiOut) const;

  // Which linear piece of the warp Apply uses at (theta, phi): the pair of
  // neighbouring lines phi falls between, and for the pair that closes the
  // circle the side of the cut. Within one piece the warp is smooth, so
  // the photo stitcher interpolates positions only inside a piece.
  int Piece(double theta, double phi) const;

  struct Line {
    double x1, y1, x2, y2;  // endpoints: x an angle, y a polar angle (radians)
    double slope, icpt;
    double At(double polar) const { return slope * polar + icpt; }
  };
  const Line& target(int i) const { return target_[i]; }
  const Line& source(int i) const { return source_[i]; }

 private:
  int count_ = 0;
  Line target_[kMaxSeamSegments];
  Line source_[kMaxSeamSegments];
};

}  // namespace kuvo
