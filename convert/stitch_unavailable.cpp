// Built only while the stitcher library is absent from the tree: stitching
// jobs are refused with a plain message instead of producing a file.
#include <cstdio>

#include "convert/frame_stitcher.h"
#include "convert/photo_job.h"
#include "engine/convert_api.h"

namespace kuvo::convert {

struct FrameStitcher::Impl {};
FrameStitcher::FrameStitcher() = default;
FrameStitcher::~FrameStitcher() = default;
int FrameStitcher::Init(const std::string&, int, int, int, bool) {
  std::printf("libconvert: this build has no stitcher\n");
  return KUVO_CONVERT_ERR_NOT_CAMERA_FILE;
}
int FrameStitcher::outputWidth() const { return 0; }
int FrameStitcher::outputHeight() const { return 0; }
void FrameStitcher::Stitch(const AVFrame*, AVFrame*) {}

int32_t StitchPhoto(const char*, const char*, int32_t) {
  std::printf("libconvert: this build has no stitcher\n");
  return KUVO_CONVERT_ERR_NOT_CAMERA_FILE;
}

}  // namespace kuvo::convert
