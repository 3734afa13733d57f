/*
 * Fits a picture into a square and shrinks a 4:2:0 YCbCr picture to RGB by area averaging. Spans
 * works out, for each axis, which input samples each output pixel covers and how much of the first
 * and last one counts. ReducedRgb turns each input row into RGB with the BT.601 coefficients and
 * spreads it across the output columns. It then adds that row, weighted, into every output row it
 * overlaps, so it keeps only one row buffer and the running sums. Finally it divides each sum by
 * the area one output pixel covers.
 */
#include "thumbnailer/picture_scale.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kuvo::thumbnailer {

// The longer side becomes size and the other is scaled with rounding, but never below 1. For
// example, 640 x 480 at 256 gives (480 * 256 + 320) / 640 = 192.
void FitInto(int width, int height, int size, int* fitWidth, int* fitHeight) {
  if (width >= height) {
    *fitWidth = size;
    *fitHeight = static_cast<int>(std::max<int64_t>(1, (int64_t{height} * size + width / 2) / width));
  } else {
    *fitHeight = size;
    *fitWidth = static_cast<int>(std::max<int64_t>(1, (int64_t{width} * size + height / 2) / height));
  }
}

namespace {

// Rounds to the nearest value, then limits it to 0..255.
uint8_t Clamp(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// One output pixel covers [begin, end) of the input along an axis, in
// input samples; the ends are fractions of a sample.
struct Span {
  int first, last;          // input samples touched
  double firstPart, lastPart;  // how much of the first and last counts
};

// Example with in = 5 and out = 2 (step 2.5): pixel 0 covers samples 0..2 with parts 1 and 0.5,
// and pixel 1 covers 2..4 with parts 0.5 and 1. Sample 2 is split in half, and each pixel's
// weights add up to 2.5.
std::vector<Span> Spans(int in, int out) {
  std::vector<Span> spans(static_cast<size_t>(out));
  const double step = static_cast<double>(in) / out;
  for (int o = 0; o < out; ++o) {
    const double begin = o * step, end = std::min<double>(in, (o + 1) * step);
    Span& s = spans[static_cast<size_t>(o)];
    s.first = static_cast<int>(begin);
    s.last = std::max(s.first, static_cast<int>(std::ceil(end)) - 1);
    s.firstPart = std::min(end, s.first + 1.0) - begin;
    // When the span fits inside one sample, firstPart already holds its whole length end - begin.
    s.lastPart = s.last == s.first ? s.firstPart : end - s.last;
  }
  return spans;
}

// Samples between the first and the last count whole.
double Weight(const Span& s, int i) {
  if (i == s.first) return s.firstPart;
  if (i == s.last) return s.lastPart;
  return 1.0;
}

}  // namespace

bool ReducedRgb(const stitch::Picture420& picture, bool fullRange, int width, int height, RgbPicture* out) {
  const int inWidth = picture.storedWidth, inHeight = picture.storedHeight;
  try {
    // Rows of RGB at the input's width, reduced down as they are made.
    const std::vector<Span> across = Spans(inWidth, width), down = Spans(inHeight, height);
    std::vector<double> sums(static_cast<size_t>(width) * height * 3, 0.0);
    std::vector<double> row(static_cast<size_t>(width) * 3);
    // In limited range, luma 16..235 and chroma 16..240 are stretched to the full 0..255.
    const double yScale = fullRange ? 1.0 : 255.0 / 219.0, cScale = fullRange ? 1.0 : 255.0 / 224.0;
    const int yOffset = fullRange ? 0 : 16;
    int outRow = 0;
    for (int y = 0; y < inHeight; ++y) {
      std::fill(row.begin(), row.end(), 0.0);
      const uint8_t* luma = picture.planes[0] + static_cast<size_t>(y) * picture.strides[0];
      // 4:2:0: each chroma row and column serves two luma rows and columns.
      const uint8_t* cb = picture.planes[1] + static_cast<size_t>(y / 2) * picture.strides[1];
      const uint8_t* cr = picture.planes[2] + static_cast<size_t>(y / 2) * picture.strides[2];
      int o = 0;
      for (int x = 0; x < inWidth; ++x) {
        const double l = (luma[x] - yOffset) * yScale;
        const double u = (cb[x / 2] - 128) * cScale, v = (cr[x / 2] - 128) * cScale;
        const double rgb[3] = {l + 1.402 * v, l - 0.344136 * u - 0.714136 * v, l + 1.772 * u};
        while (o < width && across[static_cast<size_t>(o)].last < x) ++o;
        for (int k = o; k < width && across[static_cast<size_t>(k)].first <= x; ++k) {
          const double w = Weight(across[static_cast<size_t>(k)], x);
          for (int c = 0; c < 3; ++c) row[static_cast<size_t>(k) * 3 + c] += w * rgb[c];
        }
      }
      while (outRow < height && down[static_cast<size_t>(outRow)].last < y) ++outRow;
      for (int k = outRow; k < height && down[static_cast<size_t>(k)].first <= y; ++k) {
        const double w = Weight(down[static_cast<size_t>(k)], y);
        double* sum = sums.data() + static_cast<size_t>(k) * width * 3;
        for (size_t i = 0; i < row.size(); ++i) sum[i] += w * row[i];
      }
    }
    // Each output pixel's weights add up to step across times step down, for example 2.5 * 2.5 =
    // 6.25 when 5 x 5 is shrunk to 2 x 2.
    const double area = static_cast<double>(inWidth) / width * (static_cast<double>(inHeight) / height);
    out->width = width;
    out->height = height;
    out->rgb.resize(sums.size());
    for (size_t i = 0; i < sums.size(); ++i) out->rgb[i] = Clamp(sums[i] / area);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace kuvo::thumbnailer
