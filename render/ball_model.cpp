#include "render/ball_model.h"

#include <algorithm>
#include <cmath>

#include "render/grid_geometry.h"
#include "view/ball_camera.h"

namespace kuvo {

namespace {
constexpr int kLastFrontRing = 45;     // rings 0..45 take positions in the first pass
constexpr int kTableBOffset = 39;      // table B row r is ring 39 + r
}  // namespace

CBallModel::CBallModel(float fDiagonal) : CShapeModel(fDiagonal) {
  AllocateGrid(180, 91, true);
  const BallCamera camera = BallCameraOf(true, BallView::kTile);
  fNear = camera.nearPlane;
  fEyeZ = camera.eyeZ;
  fYaw = 90.0f;
  fPitch = fDefaultPitch;
}

void CBallModel::BuildMesh(const float* pTableA, int nTableFloats, int nWidth, int nHeight,
                           const float* pTableB) {
  if (pTableA && pTableB && nTableFloats >= 1) {
    BuildDualLens(pTableA, nWidth, nHeight, pTableB);
  } else {
    BuildPanorama();
  }
  BuildIndices();
}

void CBallModel::BuildDualLens(const float* pTableA, int nWidth, int nHeight, const float* pTableB) {
  const int cols = sCols + 1;
  float* vertices = pVertices.get();
  float* uv = pUV.get();
  float* uvb = pUVB.get();
  auto ringVertices = [&](int ring) {
    const double theta = static_cast<double>(ring) / (sRows - 1) * grid::kPi;
    for (int k = 0; k < cols; ++k) {
      const double phi = grid::Longitude(k + 45, sCols);
      grid::StoreVertex(vertices, static_cast<size_t>(ring) * cols + k, std::cos(theta),
                        std::sin(phi) * std::sin(theta), std::cos(phi) * std::sin(theta));
    }
  };
  auto copyRow = [&](float* dst, int ring, const float* table, int tableRow) {
    for (int k = 0; k < cols; ++k) {
      grid::StoreTablePair(dst, static_cast<size_t>(ring) * cols + k,
                           table + (static_cast<size_t>(tableRow) * cols + k) * 2, nWidth, nHeight);
    }
  };
  // Front lens: positions for its half, texture rows all the way into the overlap.
  for (int ring = 0; ring <= kLastFrontRing; ++ring) ringVertices(ring);
  for (int row = 0; row < kDualTableRows; ++row) copyRow(uv, row, pTableA, row);
  // Back lens: from the start of the overlap to its pole.
  for (int row = 0; row < kDualTableRows; ++row) copyRow(uvb, kTableBOffset + row, pTableB, row);
  for (int ring = kLastFrontRing + 1; ring < sRows; ++ring) ringVertices(ring);
  // Ring 91 is never reached by the tables, but the index list still joins
  // it to ring 90: repeating ring 90 makes those quads empty so they cannot
  // show stale or zero coordinates as a spike at the back pole.
  const size_t last = static_cast<size_t>(sRows) * cols;
  const size_t before = last - cols;
  std::copy_n(vertices + before * 3, cols * 3, vertices + last * 3);
  std::copy_n(uv + before * 2, cols * 2, uv + last * 2);
  std::copy_n(uvb + before * 2, cols * 2, uvb + last * 2);
}

void CBallModel::BuildPanorama() {
  const int cols = sCols + 1;
  float* vertices = pVertices.get();
  float* uv = pUV.get();
  const double r = BallCameraOf(false, BallView::kSphere).radius;
  for (int ring = 0; ring <= sRows; ++ring) {
    const double t = static_cast<double>(ring) / sRows;
    const double theta = t * grid::kPi;
    for (int j = 0; j < cols; ++j) {
      const double s = static_cast<double>(j) / sCols;
      const double phi = s * grid::kTwoPi - grid::kHalfPi;
      const size_t v = static_cast<size_t>(ring) * cols + j;
      grid::StoreVertex(vertices, v, r * std::cos(phi) * std::sin(theta), r * std::cos(theta),
                        r * std::sin(phi) * std::sin(theta));
      uv[v * 2] = static_cast<float>(s);
      uv[v * 2 + 1] = static_cast<float>(t);
    }
  }
}

void CBallModel::NormalizeYaw() {
  // A jump to the other end, not a remainder: dragging past 0 shows 360.
  if (fYaw < 0.0f) {
    fYaw = 360.0f;
  } else if (fYaw > 360.0f) {
    fYaw = 0.0f;
  }
}

void CBallModel::NormalizePitch() {
  if (bPitchLimit) {
    const float lo = bFlip ? 90.0f : -90.0f;
    const float hi = bFlip ? 270.0f : 90.0f;
    fPitch = std::clamp(fPitch, lo, hi);
  }
  fPitch = TruncatedRemainder360(fPitch);
}

bool CBallModel::Reset() {
  fFov = fDefaultFov;
  fYaw = 90.0f;
  fPitch = bFlip ? 180.0f : fDefaultPitch;
  if (bPlanet) fPitch -= 90.0f;
  bResetPending = false;
  return false;
}

void CBallModel::SetFov(float fValue) { SetFovClamped(fValue); }

void CBallModel::SetEyeZ(float fValue) { fEyeZ = fValue; }

}  // namespace kuvo
