/*
 * Builds equirectangular remap tables once from a video's calibration record, then applies them to
 * every decoded frame in parallel strips. Init reads the camera type and lens item and decodes and
 * checks the lens values. It then builds either a lattice (dual fisheye at normal quality) or
 * per-sample maps (high quality, or single fisheye). The lattice flag chosen there decides which
 * table outputWidth, outputHeight and Stitch read. Stitch cuts the output height into 32-row
 * strips and hands them to the worker pool.
 */
#include "convert/frame_stitcher.h"

#include <cstdio>

#include "calibration/camera_file.h"
#include "calibration/lens_records.h"
#include "convert/convert_api.h"
#include "stitch/lattice_maps.h"
#include "stitch/remap.h"
#include "stitch/stitch_maps.h"
#include "stitch/strip_workers.h"

namespace kuvo::convert {

namespace {
// Strips of this many luma rows are handed to the cores one by one: small
// enough to balance, large enough to keep each core on its own cache lines.
constexpr int kStripRows = 32;
}  // namespace

struct FrameStitcher::Impl {
  // Dual-fisheye video stitches from the lattice; the better resampling
  // and single-fisheye video from per-sample maps.
  bool lattice = false;
  stitch::LatticeMaps latticeMaps;
  stitch::StitchMaps maps;
  int strips = 0;
  std::unique_ptr<stitch::StripWorkers> workers;
};

FrameStitcher::FrameStitcher() : impl_(std::make_unique<Impl>()) {}
FrameStitcher::~FrameStitcher() = default;

int FrameStitcher::Init(const std::string& input, int width, int height, int rotation, bool highQuality) {
  CalibrationRecord record;
  int r = ReadCalibrationRecord(input.c_str(), CameraFileKind::kVideo, &record);
  int32_t cameraType = 0;
  if (r != 0 || !ItemInt32(record.Find(kItemCameraType), &cameraType)) {
    std::fprintf(stderr, "libconvert: %s carries no calibration record (%d)\n", input.c_str(), r);
    return KUVO_CONVERT_ERR_NOT_CAMERA_FILE;
  }
  const TLVItem* lens = record.Find(kItemLens);
  if (!LensItemFits(cameraType, lens)) {
    std::fprintf(stderr, "libconvert: camera type %d without usable lens parameters\n", cameraType);
    return KUVO_CONVERT_ERR_NOT_CAMERA_FILE;
  }
  stitch::MapOptions options;
  // The better resampling evaluates the lens model at every sample instead
  // of interpolating it between grid points.
  options.gridStep = highQuality ? 1 : 8;
  if (cameraType == 2) {
    DoubleFisheyeCameraPara para;
    if (width != 2 * height || !DecodeDoubleFisheyeCameraPara(lens->pValue, lens->usLen, &para)) {
      std::fprintf(stderr, "libconvert: a dual-fisheye frame must be twice as wide as high (%dx%d)\n", width, height);
      return KUVO_CONVERT_ERR_NOT_CAMERA_FILE;
    }
    if (CheckDoubleFisheyeCameraPara(para) != 0) {
      std::fprintf(stderr, "libconvert: the lens values of %s are impossible\n", input.c_str());
      return KUVO_CONVERT_ERR_NOT_CAMERA_FILE;
    }
    // Only the normal-quality dual-fisheye path uses the lattice; with highQuality the maps built
    // with gridStep 1 are used instead.
    impl_->lattice = !highQuality;
    r = impl_->lattice ? stitch::BuildDualFisheyeLattice(para, width, height, rotation, &impl_->latticeMaps)
                       : stitch::BuildDualFisheyeMaps(para, width, height, rotation, options, &impl_->maps);
  } else {
    SingleFisheyeCameraPara para;
    if (!DecodeSingleFisheyeCameraPara(lens->pValue, lens->usLen, &para)) return KUVO_CONVERT_ERR_NOT_CAMERA_FILE;
    if (CheckSingleFisheyeCameraPara(para) != 0) {
      std::fprintf(stderr, "libconvert: the lens values of %s are impossible\n", input.c_str());
      return KUVO_CONVERT_ERR_NOT_CAMERA_FILE;
    }
    // Odd sizes are rounded down to even, matching 4:2:0 chroma that covers two by two luma
    // samples: 1921x1081 is mapped as 1920x1080.
    r = stitch::BuildSingleFisheyeMaps(para, width & ~1, height & ~1, rotation, options, &impl_->maps);
  }
  if (r == 1006) return KUVO_CONVERT_ERR_NO_MEMORY;
  if (r != 0) {
    std::fprintf(stderr, "libconvert: no stitching maps for this record and frame (%d)\n", r);
    return KUVO_CONVERT_ERR_NOT_CAMERA_FILE;
  }
  // Rounds up so a partial last strip is kept: 1920 rows make 60 strips, and 1000 rows make 32,
  // the last covering rows 992 to 999. This runs after the maps are built because outputHeight()
  // reads them.
  impl_->strips = (outputHeight() + kStripRows - 1) / kStripRows;
  impl_->workers = std::make_unique<stitch::StripWorkers>();
  return 0;
}

int FrameStitcher::outputWidth() const { return impl_->lattice ? impl_->latticeMaps.width : impl_->maps.width; }
int FrameStitcher::outputHeight() const { return impl_->lattice ? impl_->latticeMaps.height : impl_->maps.height; }

void FrameStitcher::Stitch(const AVFrame* in, AVFrame* out) {
  const stitch::SourcePicture source{{in->data[0], in->data[1], in->data[2]},
                                     {in->linesize[0], in->linesize[1], in->linesize[2]}};
  const stitch::DestinationPicture destination{{out->data[0], out->data[1], out->data[2]},
                                               {out->linesize[0], out->linesize[1], out->linesize[2]}};
  const int height = outputHeight();
  const Impl& impl = *impl_;
  auto strip = [&](int index) {
    const int begin = index * kStripRows;
    // Clamps the last strip to the picture's height, so with 1000 rows strip 31 ends at 1000
    // instead of 1024.
    const int end = begin + kStripRows < height ? begin + kStripRows : height;
    if (impl.lattice) stitch::RemapLatticeRows(impl.latticeMaps, source, destination, begin, end);
    else stitch::RemapRows(impl.maps, source, destination, begin, end);
  };
  // Init must have returned 0, since the workers and the strip count are set only there.
  impl_->workers->Run(impl_->strips, strip);
}

}  // namespace kuvo::convert
