#pragma once
// A 32-bit BGRA picture (a frame read back from the renderer) written as a
// JPEG through the program's codec: 4:2:0, a flat picture (it shows a view,
// not the sphere, so it carries no panorama marking).
#include <cstdint>
#include <cstdio>

namespace kuvo::jpeg {

// `stride` bytes from one row to the next; with `bottomUp` the first row in
// memory is the picture's last (OpenGL's read-back order). Returns the
// codec's result code (0 success).
int32_t WriteBgraJpeg(std::FILE* file, const uint8_t* bgra, int32_t width, int32_t height, int32_t stride,
                      bool bottomUp, int32_t quality);

}  // namespace kuvo::jpeg
