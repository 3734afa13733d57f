#pragma once
// A procedural equirectangular scene that a person can read: sky above the
// horizon, ground below, a grid line every 10 degrees, a coloured marker at
// each of the six axis directions with its name beside it (FRONT, BACK,
// LEFT, RIGHT, UP, DOWN). Lens and stitching tests render camera pictures
// from it and compare what comes back with it.
//
// Directions: longitude lon in [-pi, pi), 0 straight ahead (the centre of
// the picture), +pi/2 to the right; latitude lat, +pi/2 straight up.
// Picture column u covers longitudes [-pi + u * 2pi/W, -pi + (u+1) * 2pi/W).
#include "tools/fixtures/rgb_image.h"

namespace kuvo::scene {

struct Direction {
  double lon;
  double lat;
};

// The scene at width x width/2 (width even, at least 16).
fixtures::RgbImage MakeEquirectScene(int width);

// Bilinear sample of an equirectangular picture at a direction, wrapping
// around in longitude. rgbOut gets three values in [0, 255].
void SampleEquirect(const fixtures::RgbImage& scene, Direction d, double rgbOut[3]);

// Unit vector (front, right, up) <-> direction.
struct Vec3 {
  double front, right, up;
};
Vec3 ToVector(Direction d);
Direction ToDirection(const Vec3& v);

}  // namespace kuvo::scene
