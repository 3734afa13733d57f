#include "convert/photo_job.h"

#include "convert/convert_api.h"
#include "stitch/stitch_jpeg.h"

namespace kuvo::convert {

int32_t StitchPhoto(const char* input, const char* output, int32_t rotation) {
  if (!input || !output) return KUVO_CONVERT_ERR_ARGUMENTS;
  // Quality mode 2: the best JPEG quality, for a caller that has no say.
  return StitchJpeg(input, output, rotation, 2);
}

}  // namespace kuvo::convert
