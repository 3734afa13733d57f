/*
 * Converts BGRA frames to planar I420 through a single swscale context shared by every call in the
 * process. A mutex serialises calls, and a static object frees the context when the library is
 * unloaded. Arguments are checked before the lock is taken, so a bad call never touches the
 * scaler.
 */
#include "convert/rescale.h"

#include <mutex>

extern "C" {
#include <libswscale/swscale.h>
}

#include "convert/convert_api.h"

namespace kuvo::convert {

namespace {
// gScaler is read and replaced only while this mutex is held.
std::mutex gScalerMutex;
SwsContext* gScaler = nullptr;

// The recorder loads and unloads this library; the scaler goes with it.
struct ScalerRelease {
  ~ScalerRelease() {
    sws_freeContext(gScaler);
    gScaler = nullptr;
  }
} gScalerRelease;
}  // namespace

int32_t RescaleBgraToI420(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                          int32_t srcFormat, int32_t dstWidth, int32_t dstHeight) {
  // 16384 is far beyond any screen and keeps every size product in range.
  constexpr int32_t kMaxSide = 16384;
  // The destination must have even sides because the chroma planes are half its width and height.
  if (!src || !dst || srcFormat != KUVO_CONVERT_SRC_BGRA || srcWidth <= 0 || srcHeight <= 0 ||
      dstWidth <= 0 || dstHeight <= 0 || srcWidth > kMaxSide || srcHeight > kMaxSide || dstWidth > kMaxSide ||
      dstHeight > kMaxSide || (dstWidth & 1) || (dstHeight & 1)) {
    return KUVO_RESCALE_ERR_ARGUMENTS;
  }
  std::lock_guard<std::mutex> lock(gScalerMutex);
  // sws_getCachedContext returns the same context when every parameter matches and builds a new
  // one, freeing the old, when any differs.
  gScaler = sws_getCachedContext(gScaler, srcWidth, srcHeight, AV_PIX_FMT_BGRA, dstWidth, dstHeight,
                                 AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!gScaler) return KUVO_RESCALE_ERR_SCALER;
  const uint8_t* srcPlanes[4] = {src, nullptr, nullptr, nullptr};
  // The source is taken as tightly packed rows of 4 bytes per pixel, with no padding.
  const int srcStrides[4] = {srcWidth * 4, 0, 0, 0};
  const size_t lumaSize = static_cast<size_t>(dstWidth) * dstHeight;
  // dst must hold width*height*3/2 bytes: at 1920x1080, Y takes 2,073,600 bytes, then U and V take
  // 518,400 each.
  uint8_t* dstPlanes[4] = {dst, dst + lumaSize, dst + lumaSize + lumaSize / 4, nullptr};
  const int dstStrides[4] = {dstWidth, dstWidth / 2, dstWidth / 2, 0};
  const int rows = sws_scale(gScaler, srcPlanes, srcStrides, 0, srcHeight, dstPlanes, dstStrides);
  // sws_scale returns the height of the output it wrote; anything short of the full height counts
  // as a scaler failure.
  return rows == dstHeight ? 0 : KUVO_RESCALE_ERR_SCALER;
}

}  // namespace kuvo::convert
