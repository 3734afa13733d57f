// A converter library whose picture conversion takes a fifth of a second, so
// a test can fill the recorder's queue on any machine, however slow the
// pushing side is (sanitizers, a loaded CI).
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

extern "C" __attribute__((visibility("default"))) int32_t rescale_csconvert(
    const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight, int32_t, int32_t dstWidth,
    int32_t dstHeight, int32_t) {
  if (!src || !dst || srcWidth <= 0 || srcHeight <= 0) return -1;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const size_t luma = static_cast<size_t>(dstWidth) * dstHeight;
  std::memset(dst, 128, luma + luma / 2);
  return 0;
}
