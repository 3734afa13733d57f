/*
 * Builds and steers the polar-cap mesh that the Halfball and Indome views share. Both models
 * allocate the same 180-column grid, and BuildMesh on either hands the first lens table to
 * BuildCap, which lays out the ring positions, copies texture pairs in vertex order and then
 * rebuilds the index list; the second table is ignored. The two differ only in how they keep and
 * reset the camera: Halfball wraps pitch freely, Indome clamps it to a band that depends on bFlip.
 */
#include "render/cap_models.h"

#include <algorithm>
#include <cmath>

#include "render/grid_geometry.h"

namespace kuvo {

namespace {

constexpr int16_t kCapCols = 180;
constexpr int16_t kCapRows = 48;

// Rings 2 degrees apart from the pole (the divisor is 90 whatever the row
// count, so the cap ends at 96 degrees). Texture pairs are read in order for
// as long as the table lasts; a short table leaves the rest as it was.
void BuildCap(CShapeModel& model, const float* pTable, int nTableFloats, int nWidth, int nHeight) {
  const int cols = model.sCols + 1;
  float* vertices = model.pVertices.get();
  float* uv = model.pUV.get();
  // A null table counts as empty, so the loop below writes positions only.
  const int tableFloats = pTable ? nTableFloats : 0;
  int next = 0;
  for (int ring = 0; ring <= model.sRows; ++ring) {
    const double theta = ring / 90.0 * grid::kPi;
    for (int j = 0; j < cols; ++j) {
      const double phi = grid::Longitude(j, model.sCols);
      const size_t v = static_cast<size_t>(ring) * cols + j;
      grid::StoreVertex(vertices, v, std::cos(phi) * std::sin(theta), std::cos(theta),
                        std::sin(phi) * std::sin(theta));
      // Both floats of a pair must exist: with 5 floats the pairs at 0 and 2 are stored and the
      // odd float at 4 is skipped.
      if (next + 1 < tableFloats) {
        grid::StoreTablePair(uv, v, pTable + next, nWidth, nHeight);
        next += 2;
      }
    }
  }
  model.BuildIndices();
}

}  // namespace

CHalfBallModel::CHalfBallModel(float fDiagonal) : CShapeModel(fDiagonal) {
  AllocateGrid(kCapCols, kCapRows, false);
  fNear = 0.1f;
  fEyeZ = -1.3f;
  fYaw = 0.0f;
  fPitch = fDefaultPitch;
}

void CHalfBallModel::BuildMesh(const float* pTableA, int nTableFloats, int nWidth, int nHeight,
                               const float*) {
  BuildCap(*this, pTableA, nTableFloats, nWidth, nHeight);
}

void CHalfBallModel::NormalizeYaw() { fYaw = TruncatedRemainder360(fYaw); }
void CHalfBallModel::NormalizePitch() { fPitch = TruncatedRemainder360(fPitch); }

bool CHalfBallModel::Reset() {
  fFov = fDefaultFov;
  fYaw = 0.0f;
  // Flipped, the default 90 becomes 270.
  fPitch = fDefaultPitch + (bFlip ? 180.0f : 0.0f);
  bResetPending = false;
  return false;
}

void CHalfBallModel::SetFov(float fValue) { SetFovClamped(fValue); }

CIndomeModel::CIndomeModel(float fDiagonal) : CShapeModel(fDiagonal) {
  AllocateGrid(kCapCols, kCapRows, false);
  fNear = 0.1f;
  fEyeZ = -1.3f;
  fYaw = 0.0f;
  fPitch = 0.0f;
}

void CIndomeModel::BuildMesh(const float* pTableA, int nTableFloats, int nWidth, int nHeight,
                             const float*) {
  BuildCap(*this, pTableA, nTableFloats, nWidth, nHeight);
}

void CIndomeModel::NormalizeYaw() { fYaw = TruncatedRemainder360(fYaw); }

void CIndomeModel::NormalizePitch() {
  // The clamp comes before the wrap, so pitch stays within 5..65 degrees, or 115..175 when
  // flipped.
  const float lo = bFlip ? 115.0f : 5.0f;
  const float hi = bFlip ? 175.0f : 65.0f;
  fPitch = TruncatedRemainder360(std::clamp(fPitch, lo, hi));
}

bool CIndomeModel::Reset() {
  fFov = fDefaultFov;
  fYaw = 0.0f;
  fPitch = bFlip ? 180.0f : 0.0f;
  fYawSpeed = 0.0f;
  fPitchSpeed = 0.0f;
  bResetPending = false;
  return false;
}

void CIndomeModel::SetFov(float fValue) { SetFovClamped(fValue); }

}  // namespace kuvo
