/*
 * Base camera state and the shared steps of every view-mode mesh: the per-frame inertia step, grid
 * allocation and quad indexing. The shape hooks (BuildMesh, NormalizeYaw, NormalizePitch, Reset,
 * SetEyeZ) do nothing at this level, and Reset returns false. Update reads and moves the speed and
 * angle fields that input code writes directly.
 */
#include "render/shape_model.h"

#include <cmath>

namespace kuvo {

CShapeModel::CShapeModel(float fDiagonal) : fDiag(fDiagonal), fHalfDiag(fDiagonal * 0.5f) {}

CShapeModel::~CShapeModel() = default;

float CShapeModel::GetYaw() { return fYaw; }
float CShapeModel::GetPitch() { return fPitch; }
void CShapeModel::BuildMesh(const float*, int, int, int, const float*) {}
void CShapeModel::NormalizeYaw() {}
void CShapeModel::NormalizePitch() {}
bool CShapeModel::Reset() { return false; }
void CShapeModel::SetEyeZ(float) {}

// A zoom cancels any reset still waiting for the next Update.
void CShapeModel::SetFov(float fValue) {
  fFov = fValue;
  bResetPending = false;
}

void CShapeModel::SetFovClamped(float fValue) {
  // Qualified so the base store runs without virtual dispatch back into a derived SetFov.
  CShapeModel::SetFov(fValue);
  if (fFov < fMinFov) fFov = fMinFov;
  if (fFov > fMaxFov) fFov = fMaxFov;
}

namespace {
// Speeds inside (-0.1, 0.1) stop dead; larger ones lose 2% per frame, so a fling of 1.0 becomes
// 0.98 and then 0.9604.
float Decay(float fSpeed) {
  if (-0.1f < fSpeed && fSpeed < 0.1f) return 0.0f;
  return static_cast<float>(fSpeed * static_cast<double>(0.98f));
}
}  // namespace

void CShapeModel::Update(bool) {
  // A pending reset is applied before inertia, so its angles are the ones the speeds then move.
  if (bResetPending) Reset();
  fYawSpeed = Decay(fYawSpeed);
  fPitchSpeed = Decay(fPitchSpeed);
  fYaw += fYawSpeed;
  NormalizeYaw();
  fPitch += fPitchSpeed;
  NormalizePitch();
}

void CShapeModel::AllocateGrid(int16_t cols, int16_t rows, bool withBackLens) {
  // VertexCount reads sCols and sRows, so they must be stored before the sizes below are taken.
  sCols = cols;
  sRows = rows;
  const int vertices = VertexCount();
  // unique_ptr members free whatever was allocated if a later new throws.
  pIndices = std::make_unique<uint16_t[]>(static_cast<size_t>(cols) * rows * 6);
  pUV = std::make_unique<float[]>(static_cast<size_t>(vertices) * 2);
  if (withBackLens) pUVB = std::make_unique<float[]>(static_cast<size_t>(vertices) * 2);
  pVertices = std::make_unique<float[]>(static_cast<size_t>(vertices) * 3);
}

void CShapeModel::BuildIndices() {
  const int w = sCols + 1;
  uint16_t* out = pIndices.get();
  for (int r = 0; r < sRows; ++r) {
    for (int c = 0; c < sCols; ++c) {
      // With 2 columns (w = 3), the quad at row 0, column 0 gives triangles 0,1,3 and 3,1,4.
      const int a = r * w + c;
      *out++ = static_cast<uint16_t>(a);
      *out++ = static_cast<uint16_t>(a + 1);
      *out++ = static_cast<uint16_t>(a + w);
      *out++ = static_cast<uint16_t>(a + w);
      *out++ = static_cast<uint16_t>(a + 1);
      *out++ = static_cast<uint16_t>(a + w + 1);
    }
  }
  nIndexCount = static_cast<uint32_t>(sCols) * sRows * 6;
}

float TruncatedRemainder360(float fValue) {
  // The fraction is cut before the remainder: 725.9 gives 5, and -370.7 gives -10.
  return static_cast<float>(std::fmod(std::trunc(static_cast<double>(fValue)), 360.0));
}

}  // namespace kuvo
