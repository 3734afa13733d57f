/*
 * Reads a camera's lens values from a photo's Exif record or a video's calibration record into
 * CameraLenses, and stitches one whole 4:2:0 picture through them. Both readers clear the
 * structure first, so any result that leaves nothing to map with also leaves type 0. StitchPicture
 * picks the map by that type: a lattice for dual fisheye, per-sample maps otherwise. It then
 * allocates the output at the map's size and remaps every row on the calling thread.
 */
#include "stitch/picture_stitch.h"

#include <memory>
#include <new>

#include "calibration/calibration_codes.h"
#include "calibration/camera_file.h"
#include "stitch/lattice_maps.h"
#include "stitch/remap.h"
#include "stitch/stitch_maps.h"

namespace kuvo::stitch {

int32_t ReadPhotoLenses(const char* path, CameraLenses* lenses) {
  *lenses = {};
  auto mode = std::make_unique<JpegCameraMode>();
  const int32_t type = ReadJpegCameraMode(path, mode.get());
  if (type == kCameraSingleFisheye) {
    if (!DecodeSingleFisheyeCameraPara(mode->singleFisheye, sizeof mode->singleFisheye, &lenses->single))
      return kCalibModeLensBad;
    lenses->type = type;
    return kCalibOk;
  }
  if (type == kCameraDualFisheye) {
    if (!DecodeDoubleFisheyeCameraPara(mode->doubleFisheye, sizeof mode->doubleFisheye, &lenses->dual))
      return kCalibModeLensBad;
    lenses->type = type;
    return kCalibOk;
  }
  if (type == kCalibNoPath) return kCalibOk;  // no Exif record: nothing to map with
  // A record whose type cannot be used still counts as no record when ReadCameraType reports
  // kCameraReportedHigh for the file; any other unusable type is returned to the caller as it
  // stands.
  if (type == kCalibModeTypeBad && ReadCameraType(path) == kCameraReportedHigh) return kCalibOk;
  return type;
}

int32_t ReadVideoLenses(const char* path, CameraLenses* lenses) {
  *lenses = {};
  CalibrationRecord record;
  int32_t type = 0;
  // A missing record, a missing type item or a type other than single or dual fisheye is not an
  // error here; the result is kCalibOk with type still 0.
  if (ReadCalibrationRecord(path, CameraFileKind::kVideo, &record) != 0 ||
      !ItemInt32(record.Find(kItemCameraType), &type) ||
      (type != kCameraSingleFisheye && type != kCameraDualFisheye))
    return kCalibOk;
  const TLVItem* lens = record.Find(kItemLens);
  // The lens bytes are decoded only once LensItemFits accepts the item for this type.
  if (!LensItemFits(type, lens)) return kCalibModeLensBad;
  if (type == kCameraDualFisheye) {
    if (!DecodeDoubleFisheyeCameraPara(lens->pValue, lens->usLen, &lenses->dual)) return kCalibModeLensBad;
    // Bytes that do not decode give kCalibModeLensBad, decoded values that fail the check give
    // kCalibLensValuesBad, and type is then left at 0.
    if (CheckDoubleFisheyeCameraPara(lenses->dual) != kCalibOk) return kCalibLensValuesBad;
  } else {
    if (!DecodeSingleFisheyeCameraPara(lens->pValue, lens->usLen, &lenses->single)) return kCalibModeLensBad;
    if (CheckSingleFisheyeCameraPara(lenses->single) != kCalibOk) return kCalibLensValuesBad;
  }
  lenses->type = type;
  return kCalibOk;
}

int32_t StitchPicture(const CameraLenses& lenses, const Picture420& source, Picture420* stitched) {
  // bad_alloc thrown while building maps or allocating becomes kCalibOutOfMemory.
  try {
    const SourcePicture in{{source.planes[0], source.planes[1], source.planes[2]},
                           {source.strides[0], source.strides[1], source.strides[2]}};
    if (lenses.type == kCameraDualFisheye) {
      // For example, 3840 x 1920 passes and 3840 x 2160 is refused.
      if (source.width != 2 * source.height) return kCalibFrameNotTwoToOne;
      LatticeMaps maps;
      // The maps are built unturned (rotation 0); their own nonzero results are returned
      // unchanged.
      if (const int rc = BuildDualFisheyeLattice(lenses.dual, source.width, source.height, 0, &maps); rc != 0)
        return rc;
      // The output takes the size the maps give, not the source's size.
      if (!stitched->Allocate(maps.width, maps.height)) return kCalibOutOfMemory;
      const DestinationPicture out{{stitched->planes[0], stitched->planes[1], stitched->planes[2]},
                                   {stitched->strides[0], stitched->strides[1], stitched->strides[2]}};
      RemapLatticeRows(maps, in, out, 0, maps.height);
      return 0;
    }
    StitchMaps maps;
    if (const int rc = BuildSingleFisheyeMaps(lenses.single, source.width, source.height, 0, {8, 1}, &maps); rc != 0)
      return rc;
    if (!stitched->Allocate(maps.width, maps.height)) return kCalibOutOfMemory;
    const DestinationPicture out{{stitched->planes[0], stitched->planes[1], stitched->planes[2]},
                                 {stitched->strides[0], stitched->strides[1], stitched->strides[2]}};
    RemapRows(maps, in, out, 0, maps.height);
    return 0;
  } catch (const std::bad_alloc&) {
    return kCalibOutOfMemory;
  }
}

}  // namespace kuvo::stitch
