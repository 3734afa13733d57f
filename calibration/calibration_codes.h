#pragma once
// Result codes shared by everything that reads a camera's calibration:
// the record readers here, the lens-table builders, the photo stitcher and
// the converter. One number means one thing in every caller; 1000 and above
// is a failure.
#include <cstdint>

#include "calibration/camera_types.h"
#include "mp4/container_result.h"

namespace kuvo {

enum CalibrationResult : int32_t {
  kCalibOk = 0,
  kCalibDecryptFailed = -1,          // ReadCameraType, ReadJpegCameraMode
  kCalibNoPath = 1000,               // also ReadJpegCameraMode: no Exif payload, no sync word,
                                     // empty Base64 text, out of memory
  kCalibCannotRead = 1001,           // ReadCameraType: no path, plain file unreadable, no sync
                                     // word, empty Base64 text, out of memory
  kCalibEmptyFile = 1002,            // ReadCameraType: plain file is empty
  kCalibNoUserData = 1003,           // MP4 without a user-data payload
  kCalibNoExif = 1004,               // JPEG without an Exif payload
  kCalibNoSyncWord = 1005,
  kCalibOutOfMemory = 1006,
  kCalibEmptyBase64 = 1007,          // ReadJpegCameraMode: lens item missing or wrong length
  kCalibDecryptError = 1008,
  kCalibLensItemBad = 1009,          // ReadJpegCameraMode: camera type missing or not 1 or 2
  kCalibCameraTypeMissing = 1010,    // ReadJpegCameraMode: uuid missing or too long
  kCalibChromaUnsupported = 1011,
  kCalibFrameNotTwoToOne = 1014,
  kCalibNoCameraType = 1015,         // ReadCameraType: item 5 missing

  // The same numbers as ReadJpegCameraMode uses them.
  kCalibModeLensBad = 1007,
  kCalibModeTypeBad = 1009,
  kCalibModeUuidBad = 1010,
};


// Plain words for a code, for diagnostics and the command line.
const char* DescribeCalibrationResult(int32_t code);

}  // namespace kuvo
