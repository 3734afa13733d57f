/*
 * Answers questions about the camera behind a file from its calibration record.
 * ReadCameraTypeReport tries the MP4 user data, then the JPEG Exif segment, and reads the whole
 * file only when it is neither kind of media. It runs the record pipeline and maps the pipeline's
 * codes and the stored camera type into its own codes. ReadJpegCameraMode reads only Exif and
 * checks type, lens size, uuid and lens values in that order before it copies anything out.
 * ReadCalibrationRecord reads one container chosen by the caller and has no fallback.
 */
#include "calibration/camera_file.h"

#include <cstring>

#include "calibration/calibration_codes.h"
#include "calibration/container_readers.h"
#include "calibration/input_check.h"
#include "calibration/lens_records.h"

namespace kuvo {

namespace {

// ReadCameraType folds the pipeline's failures into its own codes.
int32_t CameraTypeCodeFor(int pipelineResult) {
  // 1008 maps to -1, and every other pipeline failure (1005, 1006, 1007) maps to 1001.
  return pipelineResult == kCalibDecryptError ? kCalibDecryptFailed : kCalibCannotRead;
}

}  // namespace

bool LensItemFits(int32_t cameraType, const TLVItem* lens) {
  if (!lens) return false;
  if (cameraType == kCameraSingleFisheye) return lens->usLen == kSingleLensSize;
  if (cameraType == kCameraDualFisheye) {
    return lens->usLen == kDualLensSize || lens->usLen == kDualLensSizeLong;
  }
  return false;
}

int32_t ReadCameraTypeReport(const char* path, CameraTypeReport* report) {
  *report = CameraTypeReport{};
  // Records the returned code in the report too, so the report and the return value always agree.
  auto finish = [report](int32_t code) { return report->cameraType = code; };
  if (!path) return finish(kCalibCannotRead);

  ContainerPayload payload;
  ReadMp4UserData(path, &payload);
  report->source = RecordSource::kMp4UserData;
  if (payload.lSize < 1) {
    ReadJpegExif(path, &payload);
    report->source = RecordSource::kJpegExif;
  }
  if (payload.lSize < 1) {
    // An MP4 or a JPEG keeps its record where the camera puts it; one that
    // holds none there has none. Read whole, it would be searched for a
    // record the lens-table builders and the stitcher never see (a JPEG
    // whose record hides behind other segments), at the cost of the whole
    // file in memory.
    if (SniffMediaKind(path) != MediaKind::kUnknown) {
      report->source = RecordSource::kNone;
      return finish(kCalibCannotRead);
    }
    report->source = RecordSource::kPlainFile;
    const int rc = ReadPlainCalibrationFile(path, &payload);
    if (rc != kContainerOk) return finish(kCalibCannotRead);
    if (payload.lSize == 0) return finish(kCalibEmptyFile);
  }
  report->payloadSize = payload.lSize;

  CalibrationRecord record;
  report->pipelineResult = LoadCalibrationRecord(payload.data(), payload.lSize, &record);
  // Frees the payload early; the record's items point into its own plaintext, not into the
  // payload.
  payload = ContainerPayload{};
  if (report->pipelineResult != kCalibOk) return finish(CameraTypeCodeFor(report->pipelineResult));

  const TLVItem* lens = record.Find(kItemLens);
  report->hasLens = lens != nullptr;
  report->lensSize = lens ? lens->usLen : 0;
  int32_t stored = 0;
  if (!ItemInt32(record.Find(kItemCameraType), &stored)) return finish(kCalibNoCameraType);
  report->hasCameraType = true;
  report->storedType = stored;
  // Stored values at or above the threshold are folded into one reported code; lower values pass
  // through unchanged, including ones other than 1 and 2.
  return finish(stored >= kCameraHighThreshold ? kCameraReportedHigh : stored);
}

int32_t ReadCameraType(const char* path) {
  CameraTypeReport report;
  return ReadCameraTypeReport(path, &report);
}

int32_t ReadJpegCameraMode(const char* path, JpegCameraMode* mode) {
  if (!path || !mode) return kCalibNoPath;
  *mode = JpegCameraMode{};
  ContainerPayload payload;
  ReadJpegExif(path, &payload);
  if (payload.lSize < 1) return kCalibNoPath;
  CalibrationRecord record;
  const int rc = LoadCalibrationRecord(payload.data(), payload.lSize, &record);
  payload = ContainerPayload{};
  // Decryption failure is kept distinct, while every other pipeline code collapses into 1000.
  if (rc == kCalibDecryptError) return kCalibDecryptFailed;
  if (rc != kCalibOk) return kCalibNoPath;

  int32_t type = 0;
  if (!ItemInt32(record.Find(kItemCameraType), &type) ||
      (type != kCameraSingleFisheye && type != kCameraDualFisheye)) {
    return kCalibModeTypeBad;
  }
  const TLVItem* lens = record.Find(kItemLens);
  if (!LensItemFits(type, lens)) return kCalibModeLensBad;
  const TLVItem* uuid = record.Find(kItemUuid);
  if (!uuid || uuid->usLen > kMaxUuidSize) return kCalibModeUuidBad;
  if (type == kCameraSingleFisheye) {
    SingleFisheyeCameraPara para;
    if (!DecodeSingleFisheyeCameraPara(lens->pValue, lens->usLen, &para)) return kCalibModeLensBad;
    // Value checks run only after a successful decode; their own code is returned unchanged.
    if (int32_t rc = CheckSingleFisheyeCameraPara(para); rc != kCalibOk) return rc;
  } else {
    DoubleFisheyeCameraPara para;
    if (!DecodeDoubleFisheyeCameraPara(lens->pValue, lens->usLen, &para)) return kCalibModeLensBad;
    if (int32_t rc = CheckDoubleFisheyeCameraPara(para); rc != kCalibOk) return rc;
  }

  mode->cameraType = type;
  if (type == kCameraSingleFisheye) {
    std::memcpy(mode->singleFisheye, lens->pValue, kSingleLensSize);
  } else {
    // Copies only the first 1652 bytes, so the extra 4 bytes of a 1656-byte item are dropped.
    std::memcpy(mode->doubleFisheye, lens->pValue, kDualLensSize);
  }
  std::memcpy(mode->uuid, uuid->pValue, uuid->usLen);
  // usLen is at most 36 here, so the terminator fits in the 37-byte array.
  mode->uuid[uuid->usLen] = '\0';
  // Success returns the camera type (1 or 2) rather than 0, and callers tell it apart from the
  // error codes.
  return type;
}

int32_t ReadCalibrationRecord(const char* path, CameraFileKind kind, CalibrationRecord* record) {
  *record = CalibrationRecord{};
  if (!path) return kCalibNoPath;
  ContainerPayload payload;
  if (kind == CameraFileKind::kVideo) {
    ReadMp4UserData(path, &payload);
    if (payload.lSize < 1) return kCalibNoUserData;
  } else {
    ReadJpegExif(path, &payload);
    if (payload.lSize < 1) return kCalibNoExif;
  }
  return LoadCalibrationRecord(payload.data(), payload.lSize, record);
}

}  // namespace kuvo
