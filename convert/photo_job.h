#pragma once
// synth_image: a photo stitched in-process by the photo stitcher (the
// program itself calls the stitcher directly; this keeps the library's name
// meaningful for any other caller).
#include <cstdint>

namespace kuvo::convert {

// Input JPEG, output JPEG path, rotation in degrees. 0 or StitchJpeg's code
// (stitch/stitch_jpeg.h).
int32_t StitchPhoto(const char* input, const char* output, int32_t rotation);

}  // namespace kuvo::convert
