/*
 * Maps between slider values and pixels in 64-bit integers, so products of int spans and widths
 * cannot overflow before the rounded division.
 */
#include "ui/kit/range_geometry.h"

namespace kuvo::ui {

int64_t DivideRoundHalfUp(int64_t num, int64_t den) {
  // floor((2 * num + den) / (2 * den)), with floor division for negatives.
  const int64_t n = 2 * num + den, d = 2 * den;
  int64_t q = n / d;
  // C++ division truncates towards zero, so an inexact negative quotient is stepped down to the
  // floor. For example, num -3 and den 4 give n -2 and d 8; truncation gives 0, and the floor
  // gives -1, which is -0.75 rounded half up.
  if ((n % d != 0) && (n < 0)) --q;
  return q;
}

int RangePixelOfValue(int value, int minimum, int maximum, int width, int thumb) {
  const int64_t span = int64_t{maximum} - minimum;
  if (span == 0) return thumb;
  const int64_t track = int64_t{width} - 2 * int64_t{thumb};
  // A reversed range (max < min) negates both factors, so the divisor stays positive as
  // DivideRoundHalfUp requires.
  if (span < 0) return static_cast<int>(DivideRoundHalfUp(-track * (int64_t{value} - minimum), -span) + thumb);
  return static_cast<int>(DivideRoundHalfUp(track * (int64_t{value} - minimum), span) + thumb);
}

int RangeValueAtPixel(int pixel, int minimum, int maximum, int width, int thumb) {
  const int64_t track = int64_t{width} - 2 * int64_t{thumb};
  if (track <= 0) return minimum;
  const int64_t span = int64_t{maximum} - minimum;
  return static_cast<int>(DivideRoundHalfUp(span * (int64_t{pixel} - thumb), track) + minimum);
}

}  // namespace kuvo::ui
