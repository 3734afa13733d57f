#pragma once
// The turns a panorama may be given: clockwise by 0, 90, 180 or 270 degrees.
#include <string>

namespace kuvo {

constexpr bool IsQuarterTurn(int degrees) {
  return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
}

// A quarter turn written plainly ("90"; not "090" or "+90").
inline bool ParseQuarterTurn(const std::string& text, int* degrees) {
  for (int turn : {0, 90, 180, 270}) {
    if (text == std::to_string(turn)) {
      *degrees = turn;
      return true;
    }
  }
  return false;
}

}  // namespace kuvo
