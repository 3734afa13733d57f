#pragma once
// Lens texture-coordinate tables: for every vertex of a latitude/longitude
// grid on the sphere (181 columns 2 degrees apart, rows 2 degrees apart in
// angle from the lens axis), the source-frame pixel (x, y) that shows that
// direction, stored as float pairs row after row. Column 180 repeats
// column 0 so the grid closes on itself.
//
// Dual fisheye: table A holds rings 0..51 (0 to 102 degrees from lens A's
// axis), table B rings 39..90 (102 down to 0 degrees from lens B's axis);
// rings 39..51 are seen by both lenses and blended by the renderer.
// Single fisheye: 49 rows, 0 to 96 degrees from the lens axis.
#include <cstddef>
#include <cstdint>

#include "calibration/lens_records.h"

namespace kuvo {

inline constexpr int kTableColumns = 181;
inline constexpr int kDualTableRows = 52;
inline constexpr int kSingleTableRows = 49;
inline constexpr int kDualTableFloats = kTableColumns * kDualTableRows * 2;      // 18824
inline constexpr int kSingleTableFloats = kTableColumns * kSingleTableRows * 2;  // 17738
inline constexpr std::size_t kDualTableBytes = kDualTableFloats * sizeof(float);  // 75296

// Both tables of a dual-fisheye frame width x height from its lens record.
// Returns 0, 1014 (frame not 2:1, or empty) or 1009 (more seam segments
// than the record holds). On failure the tables are left untouched.
int BuildDualFisheyeTables(const DoubleFisheyeCameraPara& para, int width, int height,
                           float* uvA, float* uvB);

// The single-fisheye circle scaled to a frame, after the aspect-ratio
// corrections (the record is measured on a 1920 x 1080 frame).
struct SingleFisheyeCircle {
  int lx1 = 0;
  int ly1 = 0;
  double lr1 = 0;
};
SingleFisheyeCircle SingleFisheyeCircleFor(const SingleFisheyeCameraPara& para, int width,
                                           int height);

// The 49-row table for that circle.
void BuildSingleFisheyeTable(const SingleFisheyeCircle& circle, int width, int height,
                             float* uv);

// Compares (lx1, ly1, trunc(lr1)) with the circle of the previous call in
// this process (initially all zero) and keeps the new one: 0 when equal (the
// renderer may keep its tables), 1 when it changed.
int NoteSingleFisheyeCircle(const SingleFisheyeCircle& circle);

// Circular shift of every row by `shift` columns (positive: output column k
// takes input column k + shift), treating the last column as the copy of
// column 0, so the output's last column again equals its first. `in` and
// `out` must not overlap.
void RotateColumns(const float* in, float* out, int columns, int rows, int shift);

// Half turn: output row i is input row rows-1-i with its columns reversed.
void FlipTable(const float* in, int columns, int rows, float* out);

}  // namespace kuvo
