/*
 * Produces complete camera files of the procedural scene: it checks the frame size, builds the
 * lens geometry from the record, renders through the fisheye renderer and hands the picture or a
 * frame source to the fixture writers together with a stored calibration record. Photos render
 * once from a freshly built DirectionMap. Videos build the DirectionMap once and shade every frame
 * from it, turning the scene by a yaw that grows with the frame index.
 */
#include "tools/scene/scene_camera_files.h"

#include <algorithm>
#include <cstring>
#include <numbers>

#include "calibration/lens_geometry.h"
#include "calibration/lens_tables.h"
#include "tools/scene/fisheye_render.h"

namespace kuvo::scene {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr char kCameraUuid[] = "5c1e8a40-7d2b-4f3e-9a61-2b8c0d4e6f17";

// The scene picture is made at a little more than the fisheye resolution so
// that every fisheye pixel has detail to sample.
int SceneWidthFor(int frameWidth) { return std::clamp(frameWidth + frameWidth / 2, 256, 8192) & ~1; }

// Turns the scene a full circle every 12 seconds.
fixtures::FrameSource TurningScene(const DirectionMap& map, const fixtures::RgbImage& sceneImage, int fps) {
  // The source holds references to map and sceneImage, so both must outlive every call. WriteVideo
  // keeps them alive for the whole write.
  return [&map, &sceneImage, fps](int index, fixtures::RgbImage* frame) {
    // The yaw is 2pi * index / (12 * fps), so at 25 fps frame 300 completes one turn. std::max
    // keeps fps 0 from dividing by zero.
    const fixtures::RgbImage picture = Shade(map, sceneImage, 2 * kPi * index / (12.0 * std::max(fps, 1)));
    // Pixels are copied into the caller's frame buffer rather than replacing the frame object.
    std::copy(picture.pixels.begin(), picture.pixels.end(), frame->pixels.begin());
  };
}

bool WriteVideo(const std::string& path, const DirectionMap& map, const fixtures::ClipSettings& clip,
                const fixtures::Bytes& record, std::string* error) {
  const fixtures::RgbImage sceneImage = MakeEquirectScene(SceneWidthFor(clip.width));
  return fixtures::WriteCameraVideo(path, clip, TurningScene(map, sceneImage, clip.fps), record,
                                    fixtures::Place::kMoov, "udta", error);
}

bool CheckDualSize(int width, int height, std::string* error) {
  // For example, 1920x960 passes, while 1920x1080 or an odd width fails.
  if (width >= 16 && width % 2 == 0 && width == 2 * height && width <= 16384) return true;
  if (error) *error = "a dual-fisheye frame is twice as wide as high, even, 16 to 16384 pixels wide";
  return false;
}

bool CheckSize(int width, int height, std::string* error) {
  if (width >= 16 && height >= 16 && width % 2 == 0 && height % 2 == 0 && width <= 16384 && height <= 16384) {
    return true;
  }
  if (error) *error = "frame sizes are even, 16 to 16384 pixels";
  return false;
}

}  // namespace

DoubleFisheyeCameraPara ExampleDualCamera(int lensModel) {
  DoubleFisheyeCameraPara p;
  // Every byte, padding included, is zeroed before the few fields set below.
  std::memset(&p, 0, sizeof p);
  p.fFov = 204;
  p.lLensModel = lensModel;
  p.stPoint1 = {478.5f, 481.25f, 470.0f};
  p.stPoint2 = {482.25f, 479.5f, 471.0f};
  p.fRatio = 1.0f;
  return p;
}

SingleFisheyeCameraPara ExampleSingleCamera() {
  SingleFisheyeCameraPara p{};
  p.stPfCenter = {960.0f, 540.0f, 540.0f};
  return p;
}

fixtures::Bytes DualCameraRecord(const DoubleFisheyeCameraPara& para) {
  fixtures::Bytes lens(kDoubleFisheyeParaSize);
  EncodeDoubleFisheyeCameraPara(para, lens.data());
  return fixtures::StoredRecord({fixtures::UuidItem(kCameraUuid), fixtures::CameraTypeItem(2),
                                 fixtures::LensItem(lens)});
}

fixtures::Bytes SingleCameraRecord(const SingleFisheyeCameraPara& para) {
  fixtures::Bytes lens(kSingleFisheyeParaSize);
  EncodeSingleFisheyeCameraPara(para, lens.data());
  return fixtures::StoredRecord({fixtures::UuidItem(kCameraUuid), fixtures::CameraTypeItem(1),
                                 fixtures::LensItem(lens)});
}

bool WriteDualFisheyePhoto(const std::string& path, const DoubleFisheyeCameraPara& para, int width,
                           std::string* error, double yaw) {
  // The height is derived as width/2, so only the width's evenness and range can fail here.
  if (!CheckDualSize(width, width / 2, error)) return false;
  DualFisheyeGeometry g;
  // Any non-zero result from Init is reported as the seam-segment limit.
  if (g.Init(para, width) != 0) {
    if (error) *error = "lens record declares more than 50 seam segments";
    return false;
  }
  const fixtures::RgbImage picture = RenderDualFisheye(g, MakeEquirectScene(SceneWidthFor(width)), yaw);
  return fixtures::WriteCameraPhoto(path, picture, DualCameraRecord(para), false, error);
}

bool WriteDualFisheyeVideo(const std::string& path, const DoubleFisheyeCameraPara& para,
                           const fixtures::ClipSettings& clip, std::string* error) {
  if (!CheckDualSize(clip.width, clip.height, error)) return false;
  DualFisheyeGeometry g;
  if (g.Init(para, clip.width) != 0) {
    if (error) *error = "lens record declares more than 50 seam segments";
    return false;
  }
  // The temporary DirectionMap lives until WriteVideo returns, which covers every frame callback.
  return WriteVideo(path, DualFisheyeDirections(g), clip, DualCameraRecord(para), error);
}

bool WriteSingleFisheyePhoto(const std::string& path, const SingleFisheyeCameraPara& para, int width,
                             int height, std::string* error) {
  if (!CheckSize(width, height, error)) return false;
  const fixtures::RgbImage picture = RenderSingleFisheye(SingleFisheyeCircleFor(para, width, height), width,
                                                         height, MakeEquirectScene(SceneWidthFor(width)));
  return fixtures::WriteCameraPhoto(path, picture, SingleCameraRecord(para), false, error);
}

bool WriteSingleFisheyeVideo(const std::string& path, const SingleFisheyeCameraPara& para,
                             const fixtures::ClipSettings& clip, std::string* error) {
  if (!CheckSize(clip.width, clip.height, error)) return false;
  const DirectionMap map =
      SingleFisheyeDirections(SingleFisheyeCircleFor(para, clip.width, clip.height), clip.width, clip.height);
  return WriteVideo(path, map, clip, SingleCameraRecord(para), error);
}

}  // namespace kuvo::scene
