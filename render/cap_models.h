#pragma once
// The polar cap of a single fisheye lens, 96 degrees around +y: seen from
// outside as the "Halfball" view and from below as the "Indome" view.
#include "render/shape_model.h"

namespace kuvo {

class CHalfBallModel : public CShapeModel {
 public:
  explicit CHalfBallModel(float fDiagonal);

  void BuildMesh(const float* pTableA, int nTableFloats, int nWidth, int nHeight,
                 const float* pTableB) override;
  void NormalizeYaw() override;
  void NormalizePitch() override;
  bool Reset() override;
  void SetFov(float fValue) override;

  float fDefaultPitch = 90.0f;
  bool bFlip = false;
};

class CIndomeModel : public CShapeModel {
 public:
  explicit CIndomeModel(float fDiagonal);

  void BuildMesh(const float* pTableA, int nTableFloats, int nWidth, int nHeight,
                 const float* pTableB) override;
  void NormalizeYaw() override;
  void NormalizePitch() override;
  bool Reset() override;
  void SetFov(float fValue) override;

  bool bFlip = false;
};

}  // namespace kuvo
