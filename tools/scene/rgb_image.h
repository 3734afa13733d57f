#pragma once
// A packed 8-bit RGB picture, rows top to bottom.
#include <cstdint>
#include <vector>

namespace kuvo::scene {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3

  RgbImage() = default;
  RgbImage(int w, int h) : width(w), height(h), rgb(std::size_t(w) * h * 3, 0) {}
  uint8_t* At(int x, int y) { return rgb.data() + (std::size_t(y) * width + x) * 3; }
  const uint8_t* At(int x, int y) const { return rgb.data() + (std::size_t(y) * width + x) * 3; }
};

}  // namespace kuvo::scene
