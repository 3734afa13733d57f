// The video half of the thumbnails: everything here may load FFmpeg.
#include <string>

#include "calibration/calibration_codes.h"
#include "stitch/picture_stitch.h"
#include "thumbnailer/picture_scale.h"
#include "thumbnailer/thumbnail.h"
#include "thumbnailer/video_frame.h"

namespace kuvo::thumbnailer {

bool MakeVideoThumbnail(const char* path, int size, RgbPicture* thumbnail, std::string* why) {
  if (size < kMinSize || size > kMaxSize) {
    *why = "the size is out of range";
    return false;
  }
  stitch::CameraLenses lenses;
  if (const int32_t rc = stitch::ReadVideoLenses(path, &lenses); rc != kCalibOk) {
    *why = std::string("its calibration record cannot be used: ") + DescribeCalibrationResult(rc);
    return false;
  }
  // Twice the thumbnail's width: enough for the stitch to resample from
  // without the frame's full size.
  VideoFrame frame;
  if (!DecodeFirstFrame(path, 2 * size, &frame, why)) return false;
  return FinishThumbnail(lenses, std::move(frame.picture), frame.fullRange, size, thumbnail, why);
}

bool MakeThumbnail(const char* path, int size, RgbPicture* thumbnail, std::string* why) {
  switch (ThumbnailKindOf(path, why)) {
    case ThumbnailKind::kPhoto: return MakePhotoThumbnail(path, size, thumbnail, why);
    case ThumbnailKind::kVideo: return MakeVideoThumbnail(path, size, thumbnail, why);
    case ThumbnailKind::kNone: break;
  }
  return false;
}

}  // namespace kuvo::thumbnailer
