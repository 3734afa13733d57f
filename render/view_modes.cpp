/*
 * Owns the six view-mode meshes and drives their cameras. BuildModels builds and tunes the meshes
 * that match the camera type. StepCamera runs each frame, while ApplyViewInput and RequestReset
 * feed the meshes' speed, angle and reset fields between frames. SetUpsideDown and EnterMode keep
 * the flip state and pitch of the flipped meshes in step with the "Direction" setting.
 */
#include "render/view_modes.h"

#include <cstring>

#include "view/ball_camera.h"
#include "view/matrix.h"

namespace kuvo {

CViewModes::CViewModes(float fDiagonal) {
  // Modes 0 to 2 share one ball class and differ only in the flags set below; the planet starts
  // looking straight down, pitch -90.
  for (int i = 0; i < 3; ++i) apModels[i] = std::make_unique<CBallModel>(fDiagonal);
  apModels[kModeHalfball] = std::make_unique<CHalfBallModel>(fDiagonal);
  apModels[kModeIndome] = std::make_unique<CIndomeModel>(fDiagonal);
  apModels[kModeLayer] = std::make_unique<CLayerModel>(fDiagonal);
  Ball(kModeTile).bPitchLimit = true;
  Ball(kModePlanet).bPlanet = true;
  Ball(kModePlanet).fPitch -= 90.0f;
}

CShapeModel* CViewModes::Model(int nMode) const {
  return nMode >= 0 && nMode < kMeshModeCount ? apModels[nMode].get() : nullptr;
}

namespace {
void Tune(CShapeModel& m, float fMin, float fMax, float fDefault) {
  m.fMinFov = fMin;
  m.fMaxFov = fMax;
  m.fDefaultFov = fDefault;
  // The current field of view jumps to the default directly, without the clamp of SetFov.
  m.fFov = fDefault;
}
}  // namespace

void CViewModes::BuildModels(int nCamera, int nWidth, int nHeight, const float* pTableA,
                             const float* pTableB) {
  nCameraType = nCamera;
  bLensTables = nCamera == kCameraSingleFisheye || nCamera == kCameraDualFisheye;
  if (nCamera == kCameraSingleFisheye) {
    // A single lens feeds only the half-ball, in-dome and layer meshes; the ball meshes stay
    // unbuilt.
    HalfBall().BuildMesh(pTableA, kDualTableFloats, nWidth, nHeight, nullptr);
    Tune(HalfBall(), 60, 134, 122);
    Indome().BuildMesh(pTableA, kDualTableFloats, nWidth, nHeight, nullptr);
    Tune(Indome(), 60, 70, 65);
    Layer().BuildMesh(pTableA, kDualTableFloats, nWidth, nHeight, nullptr);
    Tune(Layer(), 60, 90, 85);
  } else if (nCamera == kCameraDualFisheye) {
    for (int i = 0; i < 3; ++i) Ball(i).BuildMesh(pTableA, kDualTableFloats, nWidth, nHeight, pTableB);
    Tune(Ball(kModeSphere), 70, 136, 136);
    Tune(Ball(kModeTile), 90, 90, 90);
    Tune(Ball(kModePlanet), 100, 160, 160);
    Ball(kModePlanet).SetEyeZ(BallCameraOf(true, BallView::kPlanet).eyeZ);
  } else if (nWidth == 2 * nHeight) {
    // A 2:1 frame builds the balls without lens tables.
    for (int i = 0; i < 3; ++i) Ball(i).BuildMesh(nullptr, 0, nWidth, nHeight, nullptr);
    Tune(Ball(kModeSphere), 65, 126, 126);
    Tune(Ball(kModeTile), 80, 80, 80);
    Tune(Ball(kModePlanet), 100, 160, 160);
    Ball(kModePlanet).SetEyeZ(BallCameraOf(false, BallView::kPlanet).eyeZ);
  }
  // A new file starts from each mode's reset view: no turn, fling or zoom
  // of the last file carries over to it.
  for (const auto& model : apModels) {
    model->fYawSpeed = 0.0f;
    model->fPitchSpeed = 0.0f;
    model->bResetPending = true;
  }
}

void CViewModes::SetUpsideDown(bool bValue) {
  // The meshes are turned by half a turn on each change; told the state
  // they are in already, they stay as they are.
  if (bValue == bUpsideDown) return;
  bUpsideDown = bValue;
  const float turn = bValue ? 180.0f : -180.0f;
  for (int i = 0; i < 3; ++i) {
    Ball(i).bFlip = bValue;
    // Ball and half-ball pitches are turned relative to their current value, so a view the user
    // turned keeps that turn through the flip.
    Ball(i).fPitch += turn;
  }
  HalfBall().bFlip = bValue;
  HalfBall().fPitch += turn;
  Indome().bFlip = bValue;
  // The in-dome pitch is set outright, not turned.
  Indome().fPitch = bValue ? 180.0f : 0.0f;
}

void CViewModes::EnterMode(int nMode) {
  if (nMode == kModeIndome) {
    Indome().bFlip = bUpsideDown;
    Indome().fPitch = bUpsideDown ? 180.0f : 0.0f;
  }
}

void CViewModes::StepCamera(CShapeModel& m, int nMode, float* pView, float* pProj) const {
  // Update runs first, so a pending reset and this frame's inertia are in the angles the matrices
  // use.
  m.Update(bUpsideDown);
  const float yaw = bUpsideDown ? -m.GetYaw() : m.GetYaw();
  // The planet's planes are the same for every picture; the others' near
  // plane is the mesh's own.
  const BallCamera planet = BallCameraOf(true, BallView::kPlanet);
  const bool isPlanet = nMode == kModePlanet;
  CameraMatrices(m.fEyeZ, isPlanet ? planet.nearPlane : m.fNear, isPlanet ? planet.farPlane : 100.0f, yaw,
                 m.GetPitch(), m.fFov, pView, pProj);
}

void ApplyViewInput(CShapeModel& m, int nMode, ViewRequests& requests, float fDiagonal) {
  if (requests.bZoom) {
    requests.bZoom = false;
    m.SetFov(requests.fZoomFov);
  }
  if (requests.bDrag || requests.bFling) {
    m.fDiag = fDiagonal;
    m.fHalfDiag = fDiagonal * 0.5f;
  }
  if (requests.bDrag) {
    requests.bDrag = false;
    m.bResetPending = false;
    // The diagonal is refreshed above, so a resized window changes the rate: a 1000-pixel diagonal
    // turns a 250-pixel drag into 250 * 60 / 500 = 30 degrees. Dragging also cancels a pending
    // reset.
    m.fYaw += requests.fDragDx * 60.0f / m.fHalfDiag;
    m.fPitch += requests.fDragDy * 60.0f / m.fHalfDiag;
  }
  if (requests.bFling) {
    requests.bFling = false;
    m.bResetPending = false;
    // Degrees per frame: 2000 / 1000 gives 2, which Update's decay then lets die out.
    m.fYawSpeed = requests.fFlingVx / m.fDiag;
    // The in-dome view only turns about its axis after a fling.
    if (nMode != kModeIndome) m.fPitchSpeed = requests.fFlingVy / m.fDiag;
  }
}

void RequestReset(CShapeModel& m, ViewRequests& requests) {
  requests.fDragDx = requests.fDragDy = 0.0f;
  requests.bDrag = false;
  requests.fFlingVx = requests.fFlingVy = 0.0f;
  requests.bFling = false;
  m.fYawSpeed = 0.0f;
  m.fPitchSpeed = 0.0f;
  m.bResetPending = true;
  // The stored zoom follows the current field of view, but bZoom stays clear, so nothing is
  // applied from it.
  requests.fZoomFov = m.fFov;
}

void QuadMatrices(float* pView, float* pProj) {
  IdentityM(pProj);
  PerspectiveM(pProj, 90.0f, 1.0f, 0.1f, 100.0f);
  IdentityM(pView);
  LookAtM(pView, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
}

Viewport ComputeViewport(int nMode, int nWidth, int nHeight, bool bUpsideDown) {
  // The viewport is twice the window's height, and only one half of it falls inside the window:
  // the half from its middle up when upright, or from its start when upside down.
  if (nMode == kModeIndome) return {0, bUpsideDown ? 0 : -nHeight, nWidth, 2 * nHeight};
  if (nMode < 0 || nMode > kModeLayer) return {0, 0, nWidth, nHeight};
  const SquareViewport square = CentredSquare(nWidth, nHeight);
  return {square.x, square.y, square.side, square.side};
}

}  // namespace kuvo
