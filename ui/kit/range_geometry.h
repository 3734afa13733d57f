#pragma once
// The range slider's arithmetic between values and pixels (W: the client
// width, T: the thumb size). Results are rounded half up.
//   pixel of a value v:  (W - 2T) * (v - min) / (max - min) + T
//   value at a pixel p:  (max - min) * (p - T) / (W - 2T) + min
#include <cstdint>

namespace kuvo::ui {

// num / den rounded half up (towards +infinity at .5); den must be > 0.
int64_t DivideRoundHalfUp(int64_t num, int64_t den);

// With max == min every value sits at pixel T.
int RangePixelOfValue(int value, int minimum, int maximum, int width, int thumb);
// With a track no wider than two thumbs every pixel means min.
int RangeValueAtPixel(int pixel, int minimum, int maximum, int width, int thumb);

}  // namespace kuvo::ui
