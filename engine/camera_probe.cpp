#include "engine/camera_probe.h"

#include "calibration/calibration_codes.h"
#include "calibration/camera_file.h"
#include "calibration/file_acceptance.h"
#include "calibration/lens_uv_builders.h"
#include "calibration/picture_limits.h"
#include "calibration/spherical_metadata.h"
#include "engine/mediainfo_binding.h"

namespace kuvo {

int ProbeCameraFile(bool bImage, const std::string& path, float* pTableA, float* pTableB, CameraProbe* out) {
  const char* p = path.empty() ? nullptr : path.c_str();
  *out = CameraProbe();
  // By the bytes, not by the name: a crafted MP4 named ".jpg" reaches the
  // media library just the same.
  if (CheckMp4Structure(p, &out->structure) != Mp4Structure::kPlausible) return 1;
  out->nCameraType = ReadCameraType(p);
  int width = 0;
  int height = 0;
  mediainfo::QueryFrameSize(path, bImage, &width, &height);
  out->nWidth = width;
  out->nHeight = height;
  // Refused before any frame of that size is allocated by the player.
  if (width > 0 && height > 0 && !PictureSizeAllowed(width, height)) {
    out->bTooLarge = true;
    return 1;
  }
  const FileAcceptance acceptance = DecideFileAcceptance(
      out->nCameraType, width, height, [&] { return (bImage ? IsStitchedJpeg(p) : IsStitchedMp4(p)) == 1; });
  out->nStartMode = acceptance.nStartMode;
  out->modes = acceptance.modes;
  if (!acceptance.bAccepted) return 1;
  if (!acceptance.bLensTables) return 0;

  int32_t result;
  if (out->nCameraType == kCameraSingleFisheye) {
    result = bImage ? BuildSingleFisheyeUVPhoto(p, width, height, pTableA) : BuildSingleFisheyeUV(p, width, height, pTableA);
  } else {
    result = BuildDualFisheyeUV(bImage ? CameraFileKind::kPhoto : CameraFileKind::kVideo, p, width, height, pTableA,
                                pTableB);
  }
  // The single-fisheye builder answers 1 for "built, new circle": only
  // codes of 1000 and above are failures.
  out->nTableResult = result;
  if (result >= 1000) return 1;
  out->bLensTables = true;
  return 0;
}

std::string DescribeRefusal(const CameraProbe& probe) {
  if (probe.structure.verdict != Mp4Structure::kPlausible) return "refused: " + DescribeMp4Structure(probe.structure);
  if (probe.bTooLarge) return "refused: its frames are larger than 16384 pixels a side or 134 million pixels";
  if (probe.nTableResult >= 1000) {
    return "refused: the lens tables cannot be built from its record (result " + std::to_string(probe.nTableResult) +
           ": " + DescribeCalibrationResult(probe.nTableResult) + ")";
  }
  return "refused: neither a camera file with a lens calibration nor a stitched panorama";
}

}  // namespace kuvo
