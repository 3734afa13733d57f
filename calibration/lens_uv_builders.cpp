/*
 * Reads a camera file's calibration record, validates its lens item for the camera kind and hands
 * it to the table builders of lens_tables. The dual and single paths differ in accepted item size,
 * check function and builder. The two single-fisheye entry points only choose the video or photo
 * reader. BuildLensTablesForFile calls these with fresh vectors and keeps them only when the build
 * succeeded.
 */
#include "calibration/lens_uv_builders.h"

#include <cstdio>
#include <utility>

#include "calibration/calibration_codes.h"
#include "calibration/lens_records.h"
#include "calibration/lens_tables.h"

namespace kuvo {

namespace {

int32_t BuildSingle(CameraFileKind reader, const char* path, int width, int height, float* uv) {
  if (!path) return kCalibNoPath;
  CalibrationRecord record;
  if (int32_t rc = ReadCalibrationRecord(path, reader, &record); rc != kCalibOk) return rc;
  int32_t cameraType = 0;
  if (!ItemInt32(record.Find(kItemCameraType), &cameraType)) {
    std::printf("could not find camera type\n");
    return kCalibCameraTypeMissing;
  }
  const TLVItem* lens = record.Find(kItemLens);
  SingleFisheyeCameraPara para;
  if (!lens || lens->usLen != kSingleFisheyeParaSize ||
      !DecodeSingleFisheyeCameraPara(lens->pValue, lens->usLen, &para)) {
    return kCalibLensItemBad;
  }
  if (int32_t rc = CheckSingleFisheyeCameraPara(para); rc != kCalibOk) return rc;
  const SingleFisheyeCircle circle = SingleFisheyeCircleFor(para, width, height);
  // The circle is noted before, and whether or not, a table is built. A call with a null uv
  // therefore still becomes the previous circle that the next build compares with.
  const int32_t changed = NoteSingleFisheyeCircle(circle);
  if (uv) BuildSingleFisheyeTable(circle, width, height, uv);
  return changed;
}

}  // namespace

int32_t BuildDualFisheyeUV(CameraFileKind reader, const char* path, int width, int height,
                           float* uvA, float* uvB) {
  // The frame is checked before the file is opened, so a bad size returns 1014 even without a
  // path.
  if (height <= 0 || int64_t(width) != 2 * int64_t(height)) return kCalibFrameNotTwoToOne;
  if (!path) return kCalibNoPath;
  CalibrationRecord record;
  if (int32_t rc = ReadCalibrationRecord(path, reader, &record); rc != kCalibOk) return rc;
  int32_t cameraType = 0;
  if (!ItemInt32(record.Find(kItemCameraType), &cameraType)) return kCalibCameraTypeMissing;
  // Returned before the lens item is looked up, so such a record's lens item is never decoded.
  if (cameraType >= kCameraHighThreshold) return 1;
  const TLVItem* lens = record.Find(kItemLens);
  DoubleFisheyeCameraPara para;
  if (!lens || (lens->usLen != kDualLensSize && lens->usLen != kDualLensSizeLong) ||
      !DecodeDoubleFisheyeCameraPara(lens->pValue, lens->usLen, &para)) {
    return kCalibLensItemBad;
  }
  if (int32_t rc = CheckDoubleFisheyeCameraPara(para); rc != kCalibOk) return rc;
  return BuildDualFisheyeTables(para, width, height, uvA, uvB);
}

int32_t BuildSingleFisheyeUV(const char* path, int width, int height, float* uv) {
  return BuildSingle(CameraFileKind::kVideo, path, width, height, uv);
}

int32_t BuildSingleFisheyeUVPhoto(const char* path, int width, int height, float* uv) {
  return BuildSingle(CameraFileKind::kPhoto, path, width, height, uv);
}

FileLensTables BuildLensTablesForFile(const char* path, int32_t cameraType, bool photo, int width,
                                      int height) {
  FileLensTables t;
  const CameraFileKind reader = photo ? CameraFileKind::kPhoto : CameraFileKind::kVideo;
  if (cameraType == kCameraDualFisheye) {
    std::vector<float> a(kDualTableFloats), b(kDualTableFloats);
    // Set whenever a builder was called, even if it failed, so callers can tell a failed build
    // from a camera type that has no tables.
    t.builderRan = true;
    t.result = BuildDualFisheyeUV(reader, path, width, height, a.data(), b.data());
    if (t.result == kCalibOk) {
      t.rows = kDualTableRows;
      t.a = std::move(a);
      t.b = std::move(b);
    }
  } else if (cameraType == kCameraSingleFisheye) {
    std::vector<float> a(kSingleTableFloats);
    t.builderRan = true;
    t.result = photo ? BuildSingleFisheyeUVPhoto(path, width, height, a.data())
                     : BuildSingleFisheyeUV(path, width, height, a.data());
    // A single build succeeds with either 0 or 1, the changed-circle flag. For the dual builder, 1
    // means nothing was built, so its vectors are dropped.
    if (t.result == 0 || t.result == 1) {
      t.rows = kSingleTableRows;
      t.a = std::move(a);
    }
  }
  return t;
}

}  // namespace kuvo
