#pragma once
// Fisheye pictures of a known scene: what a camera with given lens
// parameters records, found by inverting the lens model for every picture
// pixel (pixel (i, j) is the point (i, j) of the lens tables' coordinates).
// Sampling such a picture through the lens tables gives the scene back, so
// tests and benchmarks can check geometry against ground truth.
//
// Sphere frame: the dual-fisheye camera's lens A looks to the front (scene
// direction lon 0, lat 0) and lens B to the back; the lens tables' grid
// measures `polar` from lens A's axis and `longitude` around it, from the
// camera's right (longitude 0) towards up (longitude pi/2). The single
// fisheye looks to the front, its image upright.
#include <cstdint>
#include <vector>

#include "calibration/lens_geometry.h"
#include "calibration/lens_tables.h"
#include "tools/scene/equirect_scene.h"

namespace kuvo::scene {

// Scene direction of a dual-fisheye grid point.
Vec3 DualGridVector(double polar, double longitude);
// Scene direction at `theta` from the single fisheye's axis and image angle
// `phi` (0 to the right, pi/2 down), as the single-fisheye table uses them.
Vec3 SingleLensVector(double theta, double phi);

// The direction a dual-fisheye camera records at frame pixel (x, y); false
// outside the lens circles (or where the model cannot be inverted). Lens A
// is inverted exactly (angle from the pixel's bearing, radius by a
// safeguarded root of the lens curve); lens B's seam corrections are solved
// by Newton steps on the continuous table model.
bool DualFisheyePixelDirection(const DualFisheyeGeometry& g, double x, double y, Vec3* out);
bool SingleFisheyePixelDirection(const SingleFisheyeCircle& c, double x, double y, Vec3* out);

// The scene direction of every pixel of a picture, worked out once so that
// many frames (a turning scene, say) can be shaded cheaply.
struct DirectionMap {
  int width = 0;
  int height = 0;
  std::vector<float> lonLat;    // per pixel: lon, lat (radians)
  std::vector<uint8_t> inside;  // per pixel: 1 when the lens recorded it
};
DirectionMap DualFisheyeDirections(const DualFisheyeGeometry& g);
DirectionMap SingleFisheyeDirections(const SingleFisheyeCircle& c, int width, int height);

// The picture of `scene` turned by `yaw` radians about the vertical axis
// (positive: the scene moves to the left); black outside the circles.
fixtures::RgbImage Shade(const DirectionMap& map, const fixtures::RgbImage& scene, double yaw = 0);

// frameWidth x frameWidth/2 picture of the scene turned by `yaw` as for
// Shade; black outside the circles.
fixtures::RgbImage RenderDualFisheye(const DualFisheyeGeometry& g, const fixtures::RgbImage& scene, double yaw = 0);
fixtures::RgbImage RenderSingleFisheye(const SingleFisheyeCircle& c, int width, int height,
                                       const fixtures::RgbImage& scene);

}  // namespace kuvo::scene
