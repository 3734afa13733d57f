#pragma once
// The largest picture the program takes in, whoever reads it: the player
// (frame buffers and the texture it uploads), the photo stitcher and the
// converter. A declared size is checked against it before anything of that
// size is allocated, so a small hostile file cannot claim gigabytes.
//
// Why these numbers: the player draws a frame as one OpenGL texture, and
// 16384 is the largest texture side today's drivers offer (Mesa's software
// renderer and most GPUs), so a wider frame could not be shown anyway. The
// cameras write at most 3840 x 1920 video and photos of a similar size; a
// 2:1 picture of 16384 x 8192 (134 million pixels, 192 MB in 4:2:0) leaves
// room for much larger ones while keeping the photo stitcher's peak (input
// and output picture) below half a gigabyte.
#include <cstdint>

namespace kuvo {

constexpr int64_t kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = kMaxPictureSide * (kMaxPictureSide / 2);

inline bool PictureSizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

}  // namespace kuvo
