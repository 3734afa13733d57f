// kuvo-scene: camera files of the procedural scene, rendered through the
// lens model, for tests, benchmarks and the bundled sample.
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

#include "tools/fixtures/jpeg_fixture.h"
#include "tools/scene/equirect_scene.h"
#include "tools/scene/scene_camera_files.h"

namespace {

constexpr char kUsage[] =
    "usage: kuvo-scene KIND OUT [options]\n"
    "kinds:\n"
    "  equirect      the scene itself, an equirectangular JPEG (no record)\n"
    "  dual-photo    dual-fisheye JPEG with its calibration record\n"
    "  dual-video    dual-fisheye H.264 + AAC MP4 with its calibration record\n"
    "  single-photo  single-fisheye JPEG\n"
    "  single-video  single-fisheye MP4\n"
    "options:\n"
    "  --size WxH      frame size (default 1920x960; single fisheye 1920x1080)\n"
    "  --seconds N     video length (default 3)   --fps N (default 25)   --no-audio\n"
    "  --model N       dual-fisheye lens model (default 300)\n"
    "  --yaw DEG       dual-photo: the scene turned by DEG degrees (default 0)\n";

// Accepts only a whole decimal string in [lo, hi]. Empty text, trailing characters or an
// out-of-range value return false and leave *value unchanged.
bool ParseInt(const char* text, int lo, int hi, int* value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < lo || v > hi) return false;
  *value = int(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kuvo;
  if (argc < 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string kind = argv[1], out = argv[2];
  // Any kind that starts with "single" gets the 16:9 default height of 1080 instead of 960.
  const bool single = kind.rfind("single", 0) == 0;
  int width = 1920, height = single ? 1080 : 960, seconds = 3, fps = 25, model = 300, yaw = 0;
  bool audio = true;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that needs a value but comes last has next null, so it falls through to the else
    // branch and prints the usage.
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    bool ok = true;
    if (a == "--size" && next) {
      // Width and height are not range-checked here. The photo and video writers check frame sizes
      // themselves, and equirect uses only the width.
      ok = std::sscanf(argv[++i], "%dx%d", &width, &height) == 2;
    } else if (a == "--seconds" && next) {
      ok = ParseInt(argv[++i], 1, 600, &seconds);
    } else if (a == "--fps" && next) {
      ok = ParseInt(argv[++i], 1, 120, &fps);
    } else if (a == "--model" && next) {
      // Any int is accepted as the lens model.
      ok = ParseInt(argv[++i], -2147483647, 2147483647, &model);
    } else if (a == "--yaw" && next) {
      // Yaw is read in whole degrees within plus or minus one turn. It is converted to radians
      // only for dual-photo and ignored by the other kinds.
      ok = ParseInt(argv[++i], -360, 360, &yaw);
    } else if (a == "--no-audio") {
      audio = false;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  fixtures::ClipSettings clip;
  clip.width = width;
  clip.height = height;
  clip.fps = fps;
  // The frame count is seconds times fps; for example, 3 s at 25 fps gives 75 frames.
  clip.frames = seconds * fps;
  clip.audio = audio;

  std::string error;
  bool written = false;
  if (kind == "equirect") {
    // The scene picture's size comes from the width alone, so --size height has no effect here.
    const fixtures::RgbImage img = scene::MakeEquirectScene(width);
    const fixtures::Bytes jpeg = fixtures::EncodeJpeg(img, 90);
    // An empty encoding counts as a failure without trying to write the file.
    written = !jpeg.empty() && fixtures::WriteFile(out, jpeg);
    if (!written) error = "cannot write the picture";
  } else if (kind == "dual-photo") {
    // This is checked before the writer runs so the message names the mismatch; for example,
    // 1920x1080 is rejected here.
    if (height != width / 2) {
      error = "a dual-fisheye frame is twice as wide as high";
    } else {
      written = scene::WriteDualFisheyePhoto(out, scene::ExampleDualCamera(model), width, &error,
                                             yaw * std::numbers::pi / 180);
    }
  } else if (kind == "dual-video") {
    written = scene::WriteDualFisheyeVideo(out, scene::ExampleDualCamera(model), clip, &error);
  } else if (kind == "single-photo") {
    written = scene::WriteSingleFisheyePhoto(out, scene::ExampleSingleCamera(), width, height, &error);
  } else if (kind == "single-video") {
    written = scene::WriteSingleFisheyeVideo(out, scene::ExampleSingleCamera(), clip, &error);
  } else {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Exit codes: 2 for bad usage or an unknown kind, 1 when writing failed, 0 on success.
  if (!written) {
    std::fprintf(stderr, "kuvo-scene: %s: %s\n", out.c_str(), error.c_str());
    return 1;
  }
  return 0;
}
