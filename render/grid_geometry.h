#pragma once
// Constants and small helpers shared by the mesh builders. The angle
// constants are these decimal values on purpose: the grids are defined with
// them, not with full-precision pi.
#include <cstddef>

namespace kuvo::grid {

constexpr double kPi = 3.1415926;
constexpr double kTwoPi = 6.2831852;
constexpr double kHalfPi = 1.5707963;

// Longitude of grid column j of cols: 0 at the first column, 2 pi at the last.
inline double Longitude(int j, int cols) { return static_cast<double>(j) / cols * kTwoPi - kHalfPi; }

inline void StoreVertex(float* vertices, size_t vertex, double x, double y, double z) {
  vertices[vertex * 3 + 0] = static_cast<float>(x);
  vertices[vertex * 3 + 1] = static_cast<float>(y);
  vertices[vertex * 3 + 2] = static_cast<float>(z);
}

// A lens-table pair (source pixels) as a texture coordinate.
inline void StoreTablePair(float* uv, size_t vertex, const float* pair, int width, int height) {
  uv[vertex * 2 + 0] = static_cast<float>(static_cast<double>(pair[0]) / width);
  uv[vertex * 2 + 1] = static_cast<float>(static_cast<double>(pair[1]) / height);
}

}  // namespace kuvo::grid
