/*
 * Builds a reframing lattice for one 360 video and renders each decoded frame into the flat view
 * that a keyframe path gives at that frame's time. The lattice comes from the video's calibration
 * record (dual fisheye) or from its stitched-panorama form. Init must return 0 before Reframe is
 * called. Init reads the path, checks the 2:1 frame, picks the lattice kind and stores the output
 * size. Reframe rebuilds the lattice for each frame's view and renders the planes through it. The
 * Impl keeps the path, the lattice and the size between calls, so one object serves one video.
 */
#include "convert/frame_reframer.h"

#include <cstdio>
#include <new>

#include "calibration/calibration_codes.h"
#include "calibration/camera_file.h"
#include "calibration/camera_types.h"
#include "calibration/lens_records.h"
#include "calibration/spherical_metadata.h"
#include "convert/convert_api.h"
#include "keyframes/path_json.h"
#include "reframe/view_lattice.h"

namespace kuvo::convert {

struct FrameReframer::Impl {
  keyframes::ViewPath path;
  reframe::ViewLattice lattice;
  int width = 0, height = 0;
};

FrameReframer::FrameReframer() : m_impl(std::make_unique<Impl>()) {}
FrameReframer::~FrameReframer() = default;

int FrameReframer::Init(const std::string& input, int width, int height, const std::string& pathJson,
                        int outputWidth, int outputHeight) {
  std::string error;
  if (!keyframes::ReadViewPath(pathJson, &m_impl->path, &error)) {
    std::fprintf(stderr, "libconvert: keyframe path: %s\n", error.c_str());
    return KUVO_CONVERT_ERR_ARGUMENTS;
  }
  // Checked before the record is read, so a 3840x2160 frame fails at once while 3840x1920 goes on.
  if (width != 2 * height || width % 2) {
    std::fprintf(stderr, "libconvert: a 360 frame must be twice as wide as high (%dx%d)\n", width, height);
    return KUVO_CONVERT_ERR_NOT_CAMERA_FILE;
  }
  int r = 0;
  try {
    CalibrationRecord record;
    int32_t cameraType = 0;
    // A record that cannot be read, or has no readable camera type, leaves haveRecord false; the
    // file may still be a stitched panorama.
    const bool haveRecord = ReadCalibrationRecord(input.c_str(), CameraFileKind::kVideo, &record) == 0 &&
                            ItemInt32(record.Find(kItemCameraType), &cameraType);
    // A dual-fisheye record is tried before the panorama test, so such a file is reframed from its
    // lenses even if it also looks stitched.
    if (haveRecord && cameraType == kCameraDualFisheye) {
      const TLVItem* lens = record.Find(kItemLens);
      DoubleFisheyeCameraPara para;
      if (!LensItemFits(cameraType, lens) || !DecodeDoubleFisheyeCameraPara(lens->pValue, lens->usLen, &para)) {
        std::fprintf(stderr, "libconvert: %s has no usable lens parameters\n", input.c_str());
        return KUVO_CONVERT_ERR_NOT_CAMERA_FILE;
      }
      r = m_impl->lattice.InitDualFisheye(para, width, height, outputWidth, outputHeight, m_impl->path.mode);
    } else if (IsStitchedMp4(input.c_str()) == 1) {
      r = m_impl->lattice.InitPanorama(width, height, outputWidth, outputHeight, m_impl->path.mode);
    } else if (haveRecord && cameraType == kCameraSingleFisheye) {
      std::fprintf(stderr, "libconvert: %s is a single-fisheye video; the tile and planet views need a "
                           "dual-fisheye video or a stitched panorama\n", input.c_str());
      return KUVO_CONVERT_ERR_NOT_CAMERA_FILE;
    } else {
      std::fprintf(stderr, "libconvert: %s is neither a dual-fisheye camera file nor a stitched panorama\n",
                   input.c_str());
      return KUVO_CONVERT_ERR_NOT_CAMERA_FILE;
    }
  } catch (const std::bad_alloc&) {
    return KUVO_CONVERT_ERR_NO_MEMORY;
  }
  if (r != 0) {
    std::fprintf(stderr, "libconvert: no view of this record and frame (%d: %s)\n", r, DescribeCalibrationResult(r));
    return KUVO_CONVERT_ERR_NOT_CAMERA_FILE;
  }
  // Stored only on success, so outputWidth() and outputHeight() read 0 until Init has returned 0.
  m_impl->width = outputWidth;
  m_impl->height = outputHeight;
  return 0;
}

int FrameReframer::outputWidth() const { return m_impl->width; }
int FrameReframer::outputHeight() const { return m_impl->height; }

void FrameReframer::Reframe(const AVFrame* in, AVFrame* out, double seconds) {
  const stitch::SourcePicture source{{in->data[0], in->data[1], in->data[2]},
                                     {in->linesize[0], in->linesize[1], in->linesize[2]}};
  const stitch::DestinationPicture destination{{out->data[0], out->data[1], out->data[2]},
                                               {out->linesize[0], out->linesize[1], out->linesize[2]}};
  // The lattice is rebuilt for every frame, as the view moves along the path with `seconds`.
  m_impl->lattice.Build(keyframes::ViewAt(m_impl->path, seconds));
  m_impl->lattice.Render(source, destination);
}

}  // namespace kuvo::convert
