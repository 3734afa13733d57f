#pragma once
// The lenses of a camera file, read from its calibration record, and one
// whole picture stitched through them: what the thumbnailer needs of the
// stitcher. Photos and videos go through the same maps and kernels as
// StitchJpeg and the converter.
#include <cstdint>

#include "calibration/lens_records.h"
#include "stitch/photo_picture.h"

namespace kuvo::stitch {

struct CameraLenses {
  int32_t type = 0;  // 1 single fisheye, 2 dual fisheye, 0 nothing to map with
  SingleFisheyeCameraPara single{};
  DoubleFisheyeCameraPara dual{};
};

// A photo's lenses, as StitchJpeg reads them: no record at all, or one of a
// camera that stores panoramas, gives kCalibOk with type 0; a record that is
// there but cannot be used gives its calibration result (-1, 1007, 1009,
// 1010, 1016).
int32_t ReadPhotoLenses(const char* path, CameraLenses* lenses);

// A video's lenses from its MP4 user data, as the converter reads them:
// kCalibOk with type 0 when the file carries no record of a camera it
// stitches; 1007 (lens item missing or of the wrong size) or 1016 (values no
// camera has) for a record that cannot be used.
int32_t ReadVideoLenses(const char* path, CameraLenses* lenses);

// Stitches `source` (a whole frame of the camera, at any scale: the lens
// values are relative to the frame's width) into the unturned 2:1
// equirectangular picture `stitched`, source.width wide. Result 0, 1006 (out
// of memory), 1009 or 0x8001 (the maps' own refusals: a malformed record or
// a frame too small), or 1014 when a dual-fisheye frame is not 2:1.
int32_t StitchPicture(const CameraLenses& lenses, const Picture420& source, Picture420* stitched);

}  // namespace kuvo::stitch
