#pragma once
// BGRA frames of the screen recorder to planar I420 at the recording size.
#include <cstdint>

namespace kuvo::convert {

// See rescale_csconvert in convert/convert_api.h. The scaler is kept between
// calls and rebuilt only when a size changes; calls are serialised.
int32_t RescaleBgraToI420(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                          int32_t srcFormat, int32_t dstWidth, int32_t dstHeight);

}  // namespace kuvo::convert
