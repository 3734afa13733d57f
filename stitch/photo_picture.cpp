/*
 * Decodes a JPEG file into an even-sized planar 4:2:0 picture, strip by strip, while another
 * thread may wait on its rows. Picture420::Allocate puts all three planes in one large buffer.
 * Decode reads the codec's properties, allocates, then decodes 16-row strips, converting 4:2:2 and
 * 4:4:4 chroma through a scratch strip and publishing finished rows to DecodeProgress.
 * DecodePicture420 then calls Finish with the result.
 */
#include "stitch/photo_picture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "stitch/stitch_jpeg.h"
#include "jpeg/jpeg_codec.h"
#include "stitch/map_building.h"
#include "stitch/remap.h"

namespace kuvo::stitch {
namespace {

constexpr int32_t kReadBufferSize = 10240;
constexpr int kStripRows = 16;

struct DecoderCloser {
  void operator()(jpeg::Decoder* d) const { jpeg::DestroyDecoder(d); }
};

}  // namespace

void Picture420::Free::operator()(uint8_t* p) const { std::free(p); }

bool Picture420::Allocate(int w, int h) {
  storedWidth = w;
  storedHeight = h;
  // Rounds up to even: 641 becomes 642, 640 stays 640.
  width = (w + 1) & ~1;
  height = (h + 1) & ~1;
  const size_t luma = static_cast<size_t>(width) * height;
  // Both sizes are even, so the luma count divides by 4 exactly.
  const size_t chroma = luma / 4;
  // The vector remap reads a few bytes past the last sample it names.
  buffer.reset(static_cast<uint8_t*>(AllocateLarge(luma + 2 * chroma + kRemapReadSlack)));
  if (!buffer) return false;
  planes[0] = buffer.get();
  planes[1] = planes[0] + luma;
  planes[2] = planes[1] + chroma;
  strides[0] = width;
  strides[1] = strides[2] = width / 2;
  return true;
}

bool DecodeProgress::WaitFor(int rows) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return rows_ >= rows || finished_; });
  // Once decoding ends with result 0, a request beyond the published rows still returns true.
  return rows_ >= rows || (finished_ && result_ == 0);
}

void DecodeProgress::Publish(int rows) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    rows_ = rows;
  }
  changed_.notify_all();
}

void DecodeProgress::Finish(int32_t result) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    result_ = result;
  }
  changed_.notify_all();
}

namespace {

int32_t Decode(FILE* file, Picture420* picture, DecodeProgress* progress, int32_t scale) {
  jpeg::Decoder* raw = nullptr;
  int32_t rc = jpeg::CreateDecoder({file, jpeg::MallocAllocator()}, &raw);
  if (rc != 0) return rc;
  const std::unique_ptr<jpeg::Decoder, DecoderCloser> decoder(raw);
  int32_t size[2] = {}, output[2] = {}, layout = -1;
  // The chain stops at the first failing call, leaving its code in rc; scale is set only when it
  // is not 1.
  if ((rc = jpeg::SetDecoderProperty(raw, jpeg::kDecReadBufferSize, &kReadBufferSize, 4)) != 0 ||
      (scale != 1 && (rc = jpeg::SetDecoderProperty(raw, jpeg::kDecScale, &scale, 4)) != 0) ||
      (rc = jpeg::GetDecoderProperty(raw, jpeg::kDecImageSize, size, 8)) != 0 ||
      (rc = jpeg::GetDecoderProperty(raw, jpeg::kDecOutputSize, output, 8)) != 0 ||
      (rc = jpeg::GetDecoderProperty(raw, jpeg::kDecImageSample, &layout, 4)) != 0)
    return rc;
  if (layout != jpeg::kSample420 && layout != jpeg::kSample422 && layout != jpeg::kSample444)
    return kStitchChromaUnsupported;
  const int w = output[0], h = output[1];
  if (!picture->Allocate(w, h)) return kStitchOutOfMemory;

  // Chroma that is not 4:2:0 goes through one strip of full chroma rows.
  const int chromaWidth = layout == jpeg::kSample444 ? w : (w + 1) / 2;
  // 4:2:2 chroma is half width like 4:2:0 but has every row; 4:4:4 is full width, so a 101-wide
  // picture has 51 or 101 chroma samples.
  const bool direct = layout == jpeg::kSample420;
  std::vector<uint8_t> strip;
  if (!direct) {
    try {
      // Two chroma planes of kStripRows rows each, side by side.
      strip.resize(static_cast<size_t>(chromaWidth) * kStripRows * 2);
    } catch (const std::bad_alloc&) {
      return kStitchOutOfMemory;
    }
  }
  for (int row = 0; row < h; row += kStripRows) {
    const int rows = std::min(kStripRows, h - row);
    uint8_t* luma = picture->planes[0] + static_cast<size_t>(row) * picture->strides[0];
    uint8_t* cb = picture->planes[1] + static_cast<size_t>(row / 2) * picture->strides[1];
    uint8_t* cr = picture->planes[2] + static_cast<size_t>(row / 2) * picture->strides[2];
    if (direct) {
      uint8_t* planes[3] = {luma, cb, cr};
      // 4:2:0 strips decode straight into the picture, chroma landing at row row / 2.
      if ((rc = jpeg::DecodeStrip(raw, planes, picture->strides, rows)) != 0) return rc;
    } else {
      uint8_t* planes[3] = {luma, strip.data(), strip.data() + static_cast<size_t>(chromaWidth) * kStripRows};
      const int32_t strides[3] = {picture->strides[0], chromaWidth, chromaWidth};
      if ((rc = jpeg::DecodeStrip(raw, planes, strides, rows)) != 0) return rc;
      const int step = layout == jpeg::kSample444 ? 2 : 1;
      // Stepping r by 2 keeps every second chroma row; step 2 also keeps every second sample of
      // 4:4:4, and the min holds the index inside the strip's row.
      for (int r = 0; r < rows; r += 2)
        for (int c = 0; c < 2; ++c) {
          const uint8_t* from = planes[c + 1] + static_cast<size_t>(r) * chromaWidth;
          // Cr uses the Cb stride, as Allocate sets both alike.
          uint8_t* to = (c == 0 ? cb : cr) + static_cast<size_t>(r / 2) * picture->strides[1];
          for (int x = 0; x < picture->width / 2; ++x) to[x] = from[std::min(x * step, chromaWidth - 1)];
        }
    }
    // Odd sizes: repeat the last column and row into the even planes.
    if (w != picture->width)
      for (int y = row; y < row + rows; ++y) {
        uint8_t* r = picture->planes[0] + static_cast<size_t>(y) * picture->strides[0];
        // Only luma needs the padding column; chroma width already rounds up through width / 2.
        r[w] = r[w - 1];
      }
    // The last strip is not published here, so readers never see the padding row before it is
    // written below.
    if (progress && row + rows < h) progress->Publish(row + rows);
  }
  int32_t warnings = 0;
  if ((rc = jpeg::GetDecoderProperty(raw, jpeg::kDecDamaged, &warnings, 4)) != 0) return rc;
  picture->damaged = warnings != 0;
  // Odd height: row h repeats row h - 1.
  if (h != picture->height)
    std::memcpy(picture->planes[0] + static_cast<size_t>(h) * picture->strides[0],
                picture->planes[0] + static_cast<size_t>(h - 1) * picture->strides[0], picture->width);
  if (progress) progress->Publish(picture->height);
  return 0;
}

}  // namespace

int32_t DecodePicture420(FILE* file, Picture420* picture, DecodeProgress* progress, int32_t scale) {
  const int32_t rc = Decode(file, picture, progress, scale);
  // Finish runs on every return, so WaitFor callers wake on failure as well.
  if (progress) progress->Finish(rc);
  return rc;
}

}  // namespace kuvo::stitch
