#pragma once
// The "Layer" view: two flat strips that unroll the single-fisheye cap
// (azimuths 0..180 degrees below, 180..360 above). Turning the view rotates
// the lens table rather than the geometry, one table column (2 degrees of
// azimuth) at a time.
#include <memory>

#include "render/shape_model.h"

namespace kuvo {

class CLayerModel : public CShapeModel {
 public:
  explicit CLayerModel(float fDiagonal);

  float GetYaw() override;    // always 0: the turn lives in the table
  float GetPitch() override;  // always 180
  void BuildMesh(const float* pTableA, int nTableFloats, int nWidth, int nHeight,
                 const float* pTableB) override;
  // fYaw counts table columns here; whole columns are applied, the rest dropped.
  void NormalizeYaw() override;
  void NormalizePitch() override;
  bool Reset() override;
  void SetFov(float fValue) override;
  void Update(bool bFlipped) override;

  void RotateAndApply(int nShift);

  int32_t nSrcWidth = 0;
  int32_t nSrcHeight = 0;
  bool bFlip = false;
  bool bUVDirty = false;  // pUV changed; the renderer re-points its array
  float fLastYaw = 0.0f;
  std::unique_ptr<float[]> pTable;
  std::unique_ptr<float[]> pScratchA;
  std::unique_ptr<float[]> pScratchB;
  std::unique_ptr<float[]> pFlipped;
  bool bPingPong = false;
  int32_t nTableFloats = 0;

 private:
  int nAllocatedFloats = 0;
  void ApplyTableUV(const float* pSource);
};

}  // namespace kuvo
