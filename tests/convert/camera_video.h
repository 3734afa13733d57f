#pragma once
// Dual-fisheye camera videos of the procedural scene, for the stitching
// tests and benchmarks: the scene rendered through a lens record, encoded
// as H.264 + AAC, with the record in the MP4 user data as a camera stores it.
#include <string>

#include "calibration/lens_records.h"
#include "tools/fixtures/rgb_image.h"

namespace kuvo::test {

// A plausible dual-fisheye camera (the scene tools' example).
DoubleFisheyeCameraPara TestCamera();

struct CameraClipSettings {
  int width = 512;   // frame width; the height is half of it
  int fps = 30;
  int frames = 30;
  bool audio = true;
  // Frame i is the scene at half brightness plus 2 * i: each frame can be
  // told from its neighbours by its mean level.
  bool brightnessRamp = false;
  // Sensor-like noise that changes every frame (benchmark clips).
  int noise = 0;
};

bool WriteCameraVideo(const std::string& path, const DoubleFisheyeCameraPara& camera, const CameraClipSettings& clip,
                      std::string* error);

// The scene as a stitched picture of that width (width x width / 2).
fixtures::RgbImage SceneAt(int width);

// Luma (full range, BT.601 weights) of an RGB picture.
std::vector<uint8_t> LumaOf(const fixtures::RgbImage& rgb);

}  // namespace kuvo::test
