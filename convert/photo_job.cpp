#include "convert/photo_job.h"

#include <cstdio>

#include "engine/convert_api.h"

#if __has_include("stitch/photo_stitcher.h")
#include "stitch/photo_stitcher.h"
#define KUVO_HAVE_PHOTO_STITCHER 1
#endif

namespace kuvo::convert {

int32_t StitchPhoto(const char* input, const char* output, int32_t rotation) {
  if (!input || !output) return KUVO_CONVERT_ERR_ARGUMENTS;
#ifdef KUVO_HAVE_PHOTO_STITCHER
  // Quality mode 2: the best JPEG quality, as for any caller without a say.
  return stitch::StitchJpeg(input, output, rotation, 2);
#else
  (void)rotation;
  std::printf("libconvert: this build has no photo stitcher\n");
  return KUVO_CONVERT_ERR_NOT_CAMERA_FILE;
#endif
}

}  // namespace kuvo::convert
