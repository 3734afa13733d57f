#include "render/layer_model.h"

#include <algorithm>
#include <cmath>

#include "render/grid_geometry.h"
#include "calibration/lens_tables.h"

namespace kuvo {

namespace {
constexpr int16_t kLayerCols = 90;
constexpr int16_t kLayerRows = 79;
constexpr int kSeamRow = 39;         // vertex rows 39 and 40 both lie on y = 0
constexpr int kFirstTableRow = 9;    // the strips show table rows 9..48

// Whole table columns of a yaw value. The rotation works modulo 181 anyway;
// reducing first keeps the integer conversion defined for any float.
int WholeColumns(float fValue) {
  if (!std::isfinite(fValue)) return 0;
  return static_cast<int>(std::fmod(std::trunc(static_cast<double>(fValue)), kTableColumns));
}
}  // namespace

CLayerModel::CLayerModel(float fDiagonal) : CShapeModel(fDiagonal) {
  AllocateGrid(kLayerCols, kLayerRows, false);
  fNear = 0.1f;
  fEyeZ = -1.0f;
  fYaw = 0.0f;
  fPitch = 0.0f;
}

float CLayerModel::GetYaw() { return 0.0f; }
float CLayerModel::GetPitch() { return 180.0f; }

void CLayerModel::BuildMesh(const float* pTableA, int nFloats, int nWidth, int nHeight, const float*) {
  fFov = 80.0f;
  nSrcWidth = nWidth;
  nSrcHeight = nHeight;
  nTableFloats = nFloats;
  // The strips read rows up to 48 and the rotation works on 49 rows: a
  // shorter table would be read past its end, so it is treated as none.
  if (!pTableA || nFloats < kSingleTableFloats) return;
  if (!pTable || nAllocatedFloats != nFloats) {
    nAllocatedFloats = nFloats;
    pTable = std::make_unique<float[]>(nFloats);
    pScratchA = std::make_unique<float[]>(nFloats);
    pScratchB = std::make_unique<float[]>(nFloats);
    pFlipped = std::make_unique<float[]>(nFloats);
  }
  std::copy_n(pTableA, nFloats, pTable.get());

  const int cols = sCols + 1;
  float* vertices = pVertices.get();
  for (int r = 0; r <= sRows; ++r) {
    const double y = r <= kSeamRow ? (r - kSeamRow) / 80.0 : (r - kSeamRow - 1) / 80.0;
    for (int c = 0; c < cols; ++c) {
      grid::StoreVertex(vertices, static_cast<size_t>(r) * cols + c, -(c - 45) / 90.0 * 0.93, y, 0.0);
    }
  }
  ApplyTableUV(pTable.get());
  BuildIndices();
}

void CLayerModel::ApplyTableUV(const float* pSource) {
  const int cols = sCols + 1;
  float* uv = pUV.get();
  for (int r = 0; r <= sRows; ++r) {
    const int tableRow = r <= kSeamRow ? kFirstTableRow + r : r - (kSeamRow + 1) + kFirstTableRow;
    const int tableCol = r <= kSeamRow ? 0 : 90;
    for (int c = 0; c < cols; ++c) {
      const float* pair = pSource + (static_cast<size_t>(tableRow) * kTableColumns + tableCol + c) * 2;
      grid::StoreTablePair(uv, static_cast<size_t>(r) * cols + c, pair, nSrcWidth, nSrcHeight);
    }
  }
}

// Only the floats a table really holds are rotated; the constructor's and
// BuildMesh's guards make sure the 49 rows exist whenever pTable does.
void CLayerModel::RotateAndApply(int nShift) {
  if (!pTable) return;
  if (bFlip) nShift = -nShift;
  float* scratch = bPingPong ? pScratchA.get() : pScratchB.get();
  RotateColumns(pTable.get(), scratch, kTableColumns, kSingleTableRows, nShift);
  std::copy_n(scratch, kSingleTableFloats, pTable.get());
  bPingPong = !bPingPong;
  if (bFlip) {
    FlipTable(pTable.get(), kTableColumns, kSingleTableRows, pFlipped.get());
    ApplyTableUV(pFlipped.get());
  } else {
    ApplyTableUV(pTable.get());
  }
}

void CLayerModel::NormalizeYaw() {
  if (fYaw != fLastYaw) {
    bUVDirty = true;
    fLastYaw = fYaw;
    RotateAndApply(WholeColumns(fYaw));
  }
  fYaw = 0.0f;
}

void CLayerModel::NormalizePitch() { fPitch = 180.0f; }

// One degree per frame toward the default, so the reset animates.
bool CLayerModel::Reset() {
  if (fDefaultFov < fFov) fFov -= 1.0f;
  if (fDefaultFov > fFov) fFov += 1.0f;
  if (std::abs(fDefaultFov - fFov) < 1.0f) bResetPending = false;
  return false;
}

void CLayerModel::SetFov(float fValue) { SetFovClamped(fValue); }

void CLayerModel::Update(bool bFlipped) {
  CShapeModel::Update(bFlipped);
  if (bFlipped != bFlip) {
    bFlip = bFlipped;
    bUVDirty = true;
    RotateAndApply(WholeColumns(fLastYaw));
  }
}

}  // namespace kuvo
