#pragma once
// The mesh-and-camera object of one view mode. The renderer hands the grid
// arrays to the GPU as client-side vertex arrays, so each model keeps the same
// arrays for its whole life and rebuilds their contents in place.
//
// Camera fields are plain floats; the renderer serialises the threads that
// touch them (input on the user-interface thread, Update on the drawing one).
#include <cstdint>
#include <memory>

#include "calibration/lens_tables.h"

namespace kuvo {

// Lens tables: 181 (x, y) pairs per row, in source-frame pixels.
constexpr int kTableFloatsPerRow = kTableColumns * 2;

class CShapeModel {
 public:
  explicit CShapeModel(float fDiagonal);
  virtual ~CShapeModel();
  CShapeModel(const CShapeModel&) = delete;
  CShapeModel& operator=(const CShapeModel&) = delete;

  virtual float GetYaw();
  virtual float GetPitch();
  // nWidth x nHeight is the source frame; table pairs are divided by it.
  virtual void BuildMesh(const float* pTableA, int nTableFloats, int nWidth, int nHeight,
                         const float* pTableB);
  virtual void NormalizeYaw();
  virtual void NormalizePitch();
  virtual bool Reset();
  virtual void SetFov(float fValue);
  // Per-frame step: pending reset, inertia, limits.
  virtual void Update(bool bFlipped);
  virtual void SetEyeZ(float fValue);

  // Two triangles per grid quad; sets nIndexCount.
  void BuildIndices();

  int VertexCount() const { return (sCols + 1) * (sRows + 1); }

  std::unique_ptr<uint16_t[]> pIndices;
  uint32_t nIndexCount = 0;
  std::unique_ptr<float[]> pUV;
  std::unique_ptr<float[]> pUVB;
  std::unique_ptr<float[]> pVertices;
  float fFov = 90.0f;
  float fYaw = 0.0f;
  float fPitch = 0.0f;
  float fEyeZ = -1.3f;
  float fDiag = 0.0f;
  float fYawSpeed = 0.0f;
  float fPitchSpeed = 0.0f;
  float fHalfDiag = 0.0f;
  float fNear = 0.1f;
  bool bResetPending = false;
  float fMaxFov = 120.0f;
  float fMinFov = 60.0f;
  float fDefaultFov = 90.0f;
  int16_t sCols = 0;
  int16_t sRows = 0;

 protected:
  // Allocates the grid arrays once; later builds reuse them.
  void AllocateGrid(int16_t cols, int16_t rows, bool withBackLens);
  // The SetFov of every concrete class: store, then clamp to the limits.
  void SetFovClamped(float fValue);
};

// Whole degrees, remainder keeping the sign of the value: sub-degree steps
// are dropped on purpose, which is how the caps and balls move.
float TruncatedRemainder360(float fValue);

}  // namespace kuvo
