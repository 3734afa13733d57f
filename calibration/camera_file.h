#pragma once
// What a camera file says about the camera that wrote it. Paths are UTF-8.
#include <cstdint>

#include "calibration/calibration_record.h"

namespace kuvo {

// Camera type of a file: 1, 2, other stored values below 1000 as they are,
// 512 for stored values of 1000 and above; or 1001 (no path, unreadable,
// no sync word, empty Base64 text, out of memory), 1002 (plain file empty),
// 1015 (no camera-type item), -1 (decryption failed).
// Looks in the MP4 user data, then the JPEG Exif segment, then the whole file.
int32_t ReadCameraType(const char* path);

// Where ReadCameraType found its record, and the pipeline's own code, for
// tools that explain a result (kuvo-cli probe).
enum class RecordSource { kNone, kMp4UserData, kJpegExif, kPlainFile };
struct CameraTypeReport {
  int32_t cameraType = 0;       // what ReadCameraType returns
  RecordSource source = RecordSource::kNone;
  int32_t payloadSize = 0;
  int32_t pipelineResult = 0;   // LoadCalibrationRecord: 0, 1005..1008
  int32_t storedType = 0;       // item 5 as stored, when present
  bool hasCameraType = false;
  bool hasLens = false;
  uint16_t lensSize = 0;
};
int32_t ReadCameraTypeReport(const char* path, CameraTypeReport* report);

// For the photo stitcher: the camera type (1 or 2) and lens parameters of a
// JPEG, or 1000 (no path, no Exif payload, no sync word, empty Base64 text,
// out of memory), -1 (decryption failed), 1009 (camera type missing or not
// 1 or 2), 1007 (lens item missing or of the wrong length), 1010 (uuid
// missing or 37 bytes or longer), 1016 (lens values no camera has).
struct JpegCameraMode {
  int32_t cameraType = 0;
  uint8_t singleFisheye[kSingleLensSize] = {};  // camera type 1
  uint8_t doubleFisheye[kDualLensSize] = {};    // camera type 2: DoubleFisheyeCameraPara bytes
  char uuid[kMaxUuidSize + 1] = {};             // NUL-terminated
};
int32_t ReadJpegCameraMode(const char* path, JpegCameraMode* mode);

// The record of a video (MP4 user data) or a photo (JPEG Exif), for the
// lens-table builders and the converter. Returns 0, 1000 (no path), 1003 (no
// user-data payload), 1004 (no Exif payload) or LoadCalibrationRecord's code.
enum class CameraFileKind { kVideo, kPhoto };
int32_t ReadCalibrationRecord(const char* path, CameraFileKind kind, CalibrationRecord* record);

// True when the lens item fits the camera type: 28 bytes for type 1,
// 1652 or 1656 bytes for type 2.
bool LensItemFits(int32_t cameraType, const TLVItem* lens);

}  // namespace kuvo
