/*
 * Reorders lens tables instead of turning geometry: each row is shifted or reversed pair by pair
 * into a separate output buffer.
 */
#include "render/lens_table_ops.h"

#include <algorithm>

namespace kuvo {

void RotateColumns(const float* in, float* out, int columns, int rows, int shift) {
  // The remainder keeps the sign of shift: with 181 columns, shift -3 gives first = 177, so the
  // row reads columns 177..180 then 1..177.
  const int m = shift % columns;
  for (int r = 0; r < rows; ++r) {
    const float* src = in + static_cast<long>(r) * columns * 2;
    float* dst = out + static_cast<long>(r) * columns * 2;
    // Column columns-1 repeats column 0, so the wrap skips input column 0.
    const int first = m >= 0 ? m : columns + m - 1;
    const int head = columns - first;
    std::copy_n(src + first * 2, head * 2, dst);
    std::copy_n(src + 2, (columns - head) * 2, dst + head * 2);
  }
}

void FlipTable(const float* in, int columns, int rows, float* out) {
  for (int r = 0; r < rows; ++r) {
    const float* src = in + static_cast<long>(rows - 1 - r) * columns * 2;
    float* dst = out + static_cast<long>(r) * columns * 2;
    for (int c = 0; c < columns; ++c) {
      dst[c * 2] = src[(columns - 1 - c) * 2];
      dst[c * 2 + 1] = src[(columns - 1 - c) * 2 + 1];
    }
  }
}

}  // namespace kuvo
