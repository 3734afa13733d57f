#pragma once
// A photo in planar 4:2:0 with even sizes, decoded from a JPEG file through
// the program's codec in strips of 16 rows.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

namespace kuvo::stitch {

struct Picture420 {
  int width = 0;   // even
  int height = 0;  // even
  int storedWidth = 0;   // the picture's own size, before rounding up
  int storedHeight = 0;
  struct Free {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t[], Free> buffer;  // luma, then Cb, then Cr
  uint8_t* planes[3] = {};
  int strides[3] = {};
  // The coded data was corrupt or ended before its end marker: the decoder
  // filled in what was missing (jpeg::kDamaged).
  bool damaged = false;

  // Allocates planes for width x height (rounded up to even); false when
  // memory runs out.
  bool Allocate(int w, int h);
};

// Rows of a picture being decoded on another thread, so its reader can start
// on the first rows while the last are still being decoded.
class DecodeProgress {
 public:
  // Waits until the first `rows` luma rows (and their chroma) are in the
  // picture, or decoding ended; false when it failed before that.
  bool WaitFor(int rows);
  void Publish(int rows);
  void Finish(int32_t result);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int rows_ = 0;
  bool finished_ = false;
  int32_t result_ = 0;
};

// Decodes `file` into `picture`, bringing 4:2:2 and 4:4:4 chroma down to
// 4:2:0 on the way (every second chroma row; every second sample of every
// second row). Odd sizes repeat the last column and row. Returns 0, a codec
// result code, 1011 for other chroma layouts, or 1004 when memory runs out.
// A picture decoded from damaged data returns 0 with `damaged` set.
// With `progress`, rows are published as they are decoded and Finish is
// called with the result. `scale` (1, 2, 4 or 8) decodes at 1/scale of the
// picture's size, which costs a fraction of a full decode.
int32_t DecodePicture420(FILE* file, Picture420* picture, DecodeProgress* progress = nullptr, int32_t scale = 1);

}  // namespace kuvo::stitch
