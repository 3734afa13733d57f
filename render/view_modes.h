#pragma once
// The six view-mode meshes and the camera logic around them: per-camera-type
// set-up, the per-frame view step, mouse input, "Reset" and "Direction".
// Plain C++ so that all of it is testable without a GL context; the OpenGL
// renderer owns one CViewModes and serialises the threads that use it.
#include <array>
#include <cstdint>
#include <memory>

#include "calibration/camera_types.h"
#include "render/ball_model.h"
#include "render/cap_models.h"
#include "render/layer_model.h"

namespace kuvo {

enum ViewMode : int32_t {
  kModeSphere = 0,
  kModeTile = 1,
  kModePlanet = 2,
  kModeHalfball = 3,
  kModeIndome = 4,
  kModeLayer = 5,
  kModeQuad = 6,  // flat quad: a renderer's mode before a file picks one
};
constexpr int kMeshModeCount = 6;
// Floating-panel commands that travel with the mode numbers.
constexpr int kCommandDirection = 8;
constexpr int kCommandReset = 9;

// Mouse requests the player collects between two redraws.
struct ViewRequests {
  float fZoomFov = 0.0f;
  bool bZoom = false;
  float fDragDx = 0.0f;
  float fDragDy = 0.0f;
  bool bDrag = false;
  float fFlingVx = 0.0f;
  float fFlingVy = 0.0f;
  bool bFling = false;
};

struct Viewport {
  int x, y, width, height;
  bool operator==(const Viewport&) const = default;
};

class CViewModes {
 public:
  // fDiagonal: the video window's diagonal in pixels.
  explicit CViewModes(float fDiagonal);

  // The mesh of modes 0..5; null for any other mode.
  CShapeModel* Model(int nMode) const;
  CBallModel& Ball(int nIndex) const { return static_cast<CBallModel&>(*apModels[nIndex]); }
  CHalfBallModel& HalfBall() const { return static_cast<CHalfBallModel&>(*apModels[kModeHalfball]); }
  CIndomeModel& Indome() const { return static_cast<CIndomeModel&>(*apModels[kModeIndome]); }
  CLayerModel& Layer() const { return static_cast<CLayerModel&>(*apModels[kModeLayer]); }

  // Builds and tunes the meshes of a newly opened file, and sets every
  // mode's camera to reset at its next step. Tables are 18824 floats each;
  // a frame that is neither fisheye nor 2:1 builds nothing.
  void BuildModels(int nCamera, int nWidth, int nHeight, const float* pTableA, const float* pTableB);

  // "Direction": the camera was mounted upside down. The same state again
  // changes nothing.
  void SetUpsideDown(bool bValue);

  // Called when a mode becomes the shown one.
  void EnterMode(int nMode);

  // The per-frame view step of mesh m shown in nMode: Update, then the
  // projection and model-view matrices.
  void StepCamera(CShapeModel& m, int nMode, float* pView, float* pProj) const;

  int32_t nCameraType = 0;
  bool bLensTables = false;
  bool bUpsideDown = false;
  std::array<std::unique_ptr<CShapeModel>, kMeshModeCount> apModels;
};

// Applies and clears pending zoom, drag and fling requests on mesh m.
// fDiagonal is the video window's current diagonal in pixels.
void ApplyViewInput(CShapeModel& m, int nMode, ViewRequests& requests, float fDiagonal);
// "Reset": drops pending drags and flings and stops m; its Update resets it.
void RequestReset(CShapeModel& m, ViewRequests& requests);

// Matrices of the flat quad (mode 6), set once when it is entered.
void QuadMatrices(float* pView, float* pProj);
// Square viewport of side max(W, H) centred on the window; in-dome shows one
// half of a double-height picture. Mode 6 keeps whatever viewport is set
// (the result is the full window).
Viewport ComputeViewport(int nMode, int nWidth, int nHeight, bool bUpsideDown);

}  // namespace kuvo
