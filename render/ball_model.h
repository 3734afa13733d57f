#pragma once
// The sphere of the "Sphere", "Tile" and "Planet" views. Built either from
// two lens tables (front lens pole on +x, the lenses overlapping between 78
// and 102 degrees) or, without tables, as an equirectangular globe of radius
// 0.9 with its north pole on +y.
#include "render/shape_model.h"

namespace kuvo {

class CBallModel : public CShapeModel {
 public:
  explicit CBallModel(float fDiagonal);

  void BuildMesh(const float* pTableA, int nTableFloats, int nWidth, int nHeight,
                 const float* pTableB) override;
  void NormalizeYaw() override;
  void NormalizePitch() override;
  bool Reset() override;
  void SetFov(float fValue) override;
  void SetEyeZ(float fValue) override;

  float fDefaultPitch = 0.0f;
  bool bFlip = false;
  bool bPitchLimit = false;
  bool bPlanet = false;

 private:
  void BuildDualLens(const float* pTableA, int nWidth, int nHeight, const float* pTableB);
  void BuildPanorama();
};

}  // namespace kuvo
