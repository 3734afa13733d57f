/*
 * Turns a lens record into texture-coordinate tables and rearranges finished tables. For the dual
 * build, a DualFisheyeGeometry is initialised from the record and gives each vertex's pixel in
 * lens A and, after the seam warp, in lens B. For the single build, the record's circle is scaled
 * to the frame and lens curve kS is walked outwards from its centre. NoteSingleFisheyeCircle keeps
 * the last circle in process-wide state behind a mutex, so callers learn whether their tables must
 * be refreshed.
 */
#include "calibration/lens_tables.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <vector>

#include "calibration/calibration_codes.h"
#include "calibration/lens_curves.h"
#include "calibration/lens_geometry.h"

namespace kuvo {

namespace {

constexpr double kDeg = std::numbers::pi / 180;

// Each vertex is two floats, with rows of kTableColumns vertices one after another; for example,
// row 1, column 0 starts at float 2 * (1 * 181 + 0) = 362.
void StorePair(float* table, int row, int column, PixelPos p) {
  float* pair = table + 2 * (row * kTableColumns + column);
  pair[0] = float(p.x);
  pair[1] = float(p.y);
}

// The builders' loops stop before column 180, so this fills that column in every row from column
// 0.
void CloseRows(float* table, int rows) {
  for (int r = 0; r < rows; ++r) {
    float* row = table + 2 * r * kTableColumns;
    row[2 * (kTableColumns - 1)] = row[0];
    row[2 * (kTableColumns - 1) + 1] = row[1];
  }
}

}  // namespace

int BuildDualFisheyeTables(const DoubleFisheyeCameraPara& para, int width, int height,
                           float* uvA, float* uvB) {
  // Checked before Init, so an empty or non-2:1 frame never reaches the geometry; the 64-bit
  // arithmetic keeps 2 * height from overflowing int.
  if (height <= 0 || int64_t(width) != 2 * int64_t(height)) return kCalibFrameNotTwoToOne;
  DualFisheyeGeometry geometry;
  if (int rc = geometry.Init(para, width); rc != kCalibOk) return rc;
  // With a null table pointer the call only validates the record and the frame.
  if (!uvA || !uvB) return kCalibOk;

  float scale[kTableColumns];
  geometry.VideoColumnScale(scale);
  // Built in local buffers and copied out only at the end, so uvA and uvB stay untouched until
  // every vertex is known.
  std::vector<float> a(kDualTableFloats), b(kDualTableFloats);
  for (int r = 0; r < kDualTableRows; ++r) {
    const double thetaA = 2.0 * r * kDeg;
    // Lens B counts from its own axis: row 0 is 102 degrees away and row 51 is 0, the reverse of
    // table A, where row 0 is 0 degrees and row 51 is 102.
    const double thetaB = (102.0 - 2.0 * r) * kDeg;
    for (int c = 0; c < kTableColumns - 1; ++c) {
      const double phiA = -2.0 * c * kDeg;
      StorePair(a.data(), r, c,
                geometry.FramePixel(kLensA, geometry.LensPixel(kLensA, thetaA, phiA, scale[c])));
      // Lens B's longitude starts at -180 degrees in column 0 and goes through SeamColumnAngle;
      // the seam warp then moves both angles before they become a pixel.
      const double phiB = geometry.SeamColumnAngle((-180.0 + 2.0 * c) * kDeg);
      double theta = 0, phi = 0;
      geometry.WarpLensB(thetaB, phiB, &theta, &phi);
      StorePair(b.data(), r, c,
                geometry.FramePixel(kLensB, geometry.LensPixel(kLensB, theta, phi, scale[c])));
    }
  }
  // Column 180 is the same sphere meridian as column 0; copying keeps the
  // mesh closed for every seam mode.
  CloseRows(a.data(), kDualTableRows);
  CloseRows(b.data(), kDualTableRows);
  std::memcpy(uvA, a.data(), kDualTableBytes);
  std::memcpy(uvB, b.data(), kDualTableBytes);
  return kCalibOk;
}

SingleFisheyeCircle SingleFisheyeCircleFor(const SingleFisheyeCameraPara& para, int width,
                                           int height) {
  const int x0 = TruncateToInt(para.stPfCenter.x);
  const int y0 = TruncateToInt(para.stPfCenter.y);
  const double r0 = double(para.stPfCenter.r) - 10;
  const double s = height / 1080.0;
  const int64_t w = width, h = height;
  SingleFisheyeCircle circle;
  // For 1440 x 1080 (4:3), s = 1 and a centre x of 960 becomes 720, the middle of the narrower
  // frame. 9:5 frames add half the width beyond 16:9, computed in integer arithmetic.
  if (w * 3 == h * 4) {
    circle.lx1 = TruncateToInt((double(x0) - 240) * s);
  } else if (w * 10 == h * 18) {
    circle.lx1 = TruncateToInt(double(x0) * s + double((w - (16 * h) / 9) / 2));
  } else if (w == h) {
    circle.lx1 = TruncateToInt((double(x0) - 420) * s);
  } else {
    circle.lx1 = TruncateToInt(x0 * s);
  }
  circle.ly1 = TruncateToInt(y0 * s);
  circle.lr1 = r0 * s;
  return circle;
}

void BuildSingleFisheyeTable(const SingleFisheyeCircle& circle, int width, int height,
                             float* uv) {
  const LensCurve& curve = GetLensCurve(LensCurveId::kS);
  // The curve's last rho is mapped onto the circle radius, so the curve's full range fills the
  // scaled circle.
  const double pixelsPerRho = circle.lr1 / curve.rho[curve.count - 1];
  const double phi0 = 4.712389f;  // 3 pi / 2: column 0 points up
  for (int j = 0; j < kSingleTableRows; ++j) {
    const double rho = LensCurveLookup(curve, 2.0 * j * kDeg) * pixelsPerRho;
    for (int c = 0; c < kTableColumns - 1; ++c) {
      const double phi = phi0 - 2.0 * c * kDeg;
      StorePair(uv, j, c,
                {ClampCoordinate(circle.lx1 + rho * std::cos(phi), width - 1.0),
                 ClampCoordinate(circle.ly1 + rho * std::sin(phi), height - 1.0)});
    }
  }
  CloseRows(uv, kSingleTableRows);
}

int NoteSingleFisheyeCircle(const SingleFisheyeCircle& circle) {
  static std::mutex mutex;
  static int last[3] = {0, 0, 0};
  // The radius is compared after truncation, so 950.3 and 950.9 both count as 950 and report no
  // change. A first call with (0, 0, 0) also reports none.
  const int now[3] = {circle.lx1, circle.ly1, TruncateToInt(circle.lr1)};
  std::lock_guard<std::mutex> lock(mutex);
  if (std::memcmp(now, last, sizeof now) == 0) return 0;
  std::memcpy(last, now, sizeof now);
  return 1;
}

void RotateColumns(const float* in, float* out, int columns, int rows, int shift) {
  if (columns < 2 || rows < 1) return;
  const int m = shift % columns;
  // Source column of each output column; index 0 is never read in the middle
  // because the last column stands for it.
  const int first = m >= 0 ? m : columns + m - 1;
  for (int r = 0; r < rows; ++r) {
    const float* src = in + 2 * r * columns;
    float* dst = out + 2 * r * columns;
    int k = 0;
    for (int c = first; c < columns; ++c, ++k) {
      dst[2 * k] = src[2 * c];
      dst[2 * k + 1] = src[2 * c + 1];
    }
    for (int c = 1; k < columns; ++c, ++k) {
      dst[2 * k] = src[2 * c];
      dst[2 * k + 1] = src[2 * c + 1];
    }
  }
}

void FlipTable(const float* in, int columns, int rows, float* out) {
  for (int r = 0; r < rows; ++r) {
    const float* src = in + 2 * (rows - 1 - r) * columns;
    float* dst = out + 2 * r * columns;
    for (int c = 0; c < columns; ++c) {
      dst[2 * c] = src[2 * (columns - 1 - c)];
      dst[2 * c + 1] = src[2 * (columns - 1 - c) + 1];
    }
  }
}

}  // namespace kuvo
