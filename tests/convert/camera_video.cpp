/*
 * Builds dual-fisheye test videos from the procedural scene. The equirectangular scene is rendered
 * once through the camera's lens geometry at the clip width. Every frame is derived from that one
 * picture by an optional brightness ramp and noise. The frames go to the fixture MP4 writer with
 * the camera's lens record in the moov box's user data. SceneAt gives the reference panorama, and
 * LumaOf reduces an RGB picture to one luma byte per pixel for comparisons.
 */
#include "tests/convert/camera_video.h"

#include <cstring>
#include <vector>

#include "calibration/lens_geometry.h"
#include "tools/fixtures/camera_files.h"
#include "tools/fixtures/record_writer.h"
#include "tools/scene/equirect_scene.h"
#include "tools/scene/fisheye_render.h"
#include "tools/scene/scene_camera_files.h"

namespace kuvo::test {

DoubleFisheyeCameraPara TestCamera() { return scene::ExampleDualCamera(); }

fixtures::RgbImage SceneAt(int width) { return scene::MakeEquirectScene(width); }

std::vector<uint8_t> LumaOf(const fixtures::RgbImage& rgb) {
  std::vector<uint8_t> y(static_cast<size_t>(rgb.width) * rgb.height);
  for (size_t i = 0; i < y.size(); ++i) {
    const uint8_t* p = rgb.pixels.data() + 3 * i;
    // BT.601 weights in thousandths; the added 500 rounds to nearest: white gives (255000 + 500) /
    // 1000 = 255, and pure red gives (76245 + 500) / 1000 = 76.
    y[i] = static_cast<uint8_t>((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
  }
  return y;
}

bool WriteCameraVideo(const std::string& path, const DoubleFisheyeCameraPara& camera, const CameraClipSettings& clip,
                      std::string* error) {
  DualFisheyeGeometry g;
  if (g.Init(camera, clip.width) != 0) {
    if (error) *error = "lens record rejected";
    return false;
  }
  // From the scene at the panorama's own size: its lines and letters are
  // drawn in whole pixels, so that is the picture the stitch is compared to.
  const fixtures::RgbImage picture = scene::RenderDualFisheye(g, scene::MakeEquirectScene(clip.width));

  fixtures::ClipSettings video;
  video.width = clip.width;
  // Frames are 2:1, so width 512 gives 512 x 256.
  video.height = clip.width / 2;
  video.fps = clip.fps;
  video.frames = clip.frames;
  video.audio = clip.audio;
  // Captured by reference, seed runs on across pixels and frames, so the noise differs from frame
  // to frame; each video starts again from 12345.
  uint32_t seed = 12345;
  const fixtures::FrameSource frames = [&](int index, fixtures::RgbImage* frame) {
    const size_t n = picture.pixels.size();
    frame->pixels.resize(n);
    for (size_t i = 0; i < n; ++i) {
      int v = picture.pixels[i];
      // Frame 10 turns 255 into 127 + 20 = 147; by frame 65 the same pixel reaches 257, which the
      // clamp below cuts to 255.
      if (clip.brightnessRamp) v = v / 2 + 2 * index;
      if (clip.noise) {
        seed = seed * 1664525u + 1013904223u;
        // The seed's top byte modulo 2 * noise + 1, minus noise, lands in -noise..noise; noise 3
        // gives -3..3.
        v += static_cast<int>((seed >> 24) % (2 * clip.noise + 1)) - clip.noise;
      }
      frame->pixels[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  };

  return fixtures::WriteCameraVideo(path, video, frames, scene::DualCameraRecord(camera), fixtures::Place::kMoov,
                                    "udta", error);
}

}  // namespace kuvo::test
