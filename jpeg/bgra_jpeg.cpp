/*
 * Encodes a BGRA bitmap as JPEG. It checks the arguments, converts the pixels into a full-size Y
 * plane and Cb and Cr planes at half size each way, then passes the three planes to the codec's
 * encoder with the given quality. It returns the first non-OK status.
 */
#include "jpeg/bgra_jpeg.h"

#include <memory>
#include <new>
#include <vector>

#include "jpeg/jpeg_codec.h"

namespace kuvo::jpeg {

namespace {

struct EncoderCloser {
  void operator()(Encoder* e) const { DestroyEncoder(e); }
};

uint8_t Clamp(int value) { return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value)); }

}  // namespace

int32_t WriteBgraJpeg(std::FILE* file, const uint8_t* bgra, int32_t width, int32_t height, int32_t stride,
                      bool bottomUp, int32_t quality) {
  // Each row needs at least width * 4 bytes.
  if (!file || !bgra || width <= 0 || height <= 0 || stride < width * 4) return kBadArgument;
  // Odd sizes round up, so a width of 5 gives 3 chroma columns.
  const int32_t cw = (width + 1) / 2;
  const int32_t ch = (height + 1) / 2;
  std::vector<uint8_t> y, cb, cr;
  try {
    y.resize(static_cast<size_t>(width) * height);
    cb.resize(static_cast<size_t>(cw) * ch);
    cr.resize(static_cast<size_t>(cw) * ch);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  // With bottomUp set, output row r reads source row height - 1 - r.
  const auto row = [&](int32_t r) { return bgra + static_cast<ptrdiff_t>(bottomUp ? height - 1 - r : r) * stride; };
  // JFIF full-range conversion in 16-bit fixed point; chroma from the mean
  // of each 2 x 2 block.
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* p = row(r);
    uint8_t* out = y.data() + static_cast<size_t>(r) * width;
    for (int32_t x = 0; x < width; ++x, p += 4) {
      // The three weights sum to 65536, so white (255, 255, 255) gives (255 * 65536 + 32768) >> 16
      // = 255.
      out[x] = static_cast<uint8_t>((19595 * p[2] + 38470 * p[1] + 7471 * p[0] + 32768) >> 16);
    }
  }
  for (int32_t r = 0; r < ch; ++r) {
    const uint8_t* a = row(2 * r);
    const uint8_t* b = row(2 * r + 1 < height ? 2 * r + 1 : 2 * r);
    for (int32_t c = 0; c < cw; ++c) {
      const int x0 = 2 * c * 4;
      const int x1 = (2 * c + 1 < width ? 2 * c + 1 : 2 * c) * 4;
      const int blue = a[x0] + a[x1] + b[x0] + b[x1];
      const int green = a[x0 + 1] + a[x1 + 1] + b[x0 + 1] + b[x1 + 1];
      const int red = a[x0 + 2] + a[x1 + 2] + b[x0 + 2] + b[x1 + 2];
      // Sums of four: the shift takes the mean too.
      cb[static_cast<size_t>(r) * cw + c] = Clamp(128 + ((-11059 * red - 21709 * green + 32768 * blue + 131072) >> 18));
      cr[static_cast<size_t>(r) * cw + c] = Clamp(128 + ((32768 * red - 27439 * green - 5329 * blue + 131072) >> 18));
    }
  }
  const FrameDescription frame{file, width, height, {y.data(), cb.data(), cr.data()}, {width, cw, cw},
                               MallocAllocator()};
  Encoder* raw = nullptr;
  int32_t rc = CreateEncoder(frame, &raw);
  // Whatever CreateEncoder left in raw is destroyed on every return; a null pointer never reaches
  // DestroyEncoder.
  const std::unique_ptr<Encoder, EncoderCloser> encoder(raw);
  // Each later step runs only after an OK status, so the first failure's code is returned.
  if (rc == kOk) rc = SetEncoderProperty(raw, kEncQuality, &quality, 4);
  if (rc == kOk) rc = Encode(raw, 0, height);
  if (rc == kOk) rc = EndEncoding(raw);
  return rc;
}

}  // namespace kuvo::jpeg
