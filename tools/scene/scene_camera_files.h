#pragma once
// Camera files of the procedural scene: what a dual- or single-fisheye
// camera with the given lens record would write (picture or H.264 + AAC
// video, with its calibration record in the Exif segment or the MP4 user
// data). Videos show the scene turning slowly, so motion is visible.
#include <string>

#include "calibration/lens_records.h"
#include "tools/fixtures/camera_files.h"

namespace kuvo::scene {

// A plausible dual-fisheye camera: 204-degree lenses whose circles nearly
// fill their halves, slightly off centre, lens model `lensModel`.
DoubleFisheyeCameraPara ExampleDualCamera(int lensModel = 300);
// A single fisheye whose 190-degree circle fills the height of a 16:9 frame.
SingleFisheyeCameraPara ExampleSingleCamera();

// The stored calibration record (uuid, camera type, lens item).
fixtures::Bytes DualCameraRecord(const DoubleFisheyeCameraPara& para);
fixtures::Bytes SingleCameraRecord(const SingleFisheyeCameraPara& para);

// Dual fisheye: width x width/2 (width even), the scene turned by `yaw`
// radians so one camera can take many different photos. False with a reason
// on failure.
bool WriteDualFisheyePhoto(const std::string& path, const DoubleFisheyeCameraPara& para, int width,
                           std::string* error, double yaw = 0);
// clip.width must be twice clip.height.
bool WriteDualFisheyeVideo(const std::string& path, const DoubleFisheyeCameraPara& para,
                           const fixtures::ClipSettings& clip, std::string* error);

bool WriteSingleFisheyePhoto(const std::string& path, const SingleFisheyeCameraPara& para, int width,
                             int height, std::string* error);
bool WriteSingleFisheyeVideo(const std::string& path, const SingleFisheyeCameraPara& para,
                             const fixtures::ClipSettings& clip, std::string* error);

}  // namespace kuvo::scene
