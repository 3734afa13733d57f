#pragma once
// A photo in planar 4:2:0 with even sizes, decoded from a JPEG file through
// the program's codec in strips of 16 rows.
#include <cstdint>
#include <cstdio>
#include <memory>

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

// Decodes `file` into `picture`, bringing 4:2:2 and 4:4:4 chroma down to
// 4:2:0 on the way (every second chroma row; every second sample of every
// second row). Odd sizes repeat the last column and row. Returns 0, a codec
// result code, 1011 for other chroma layouts, or 1004 when memory runs out.
// A picture decoded from damaged data returns 0 with `damaged` set.
int32_t DecodePicture420(FILE* file, Picture420* picture);

}  // namespace kuvo::stitch
