// The user's view requests and the redraw of still images.
#include <QWindow>

#include <cmath>

#include "engine/vlc_player.h"
#include "render/opengl_render.h"

namespace kuvo {

float CVlcPlayer::CurrentFov() const { return pRender ? pRender->CurrentFov() : 90.0f; }

float CVlcPlayer::VideoDiagonal() const {
  QWindow* surface = hVideoWnd ? hVideoWnd->Surface() : nullptr;
  if (!surface) return 0.0f;
  const double w = surface->width();
  const double h = surface->height();
  return static_cast<float>(std::sqrt(w * w + h * h));
}

void CVlcPlayer::ResetView() {
  requests.bDrag = requests.bFling = false;
  requests.fDragDx = requests.fDragDy = requests.fFlingVx = requests.fFlingVy = 0.0f;
  if (pRender) pRender->RequestReset(requests);
  requests.fZoomFov = CurrentFov();
}

void CVlcPlayer::Refresh() {
  if (!pRender) return;
  pRender->ApplyViewInput(requests, VideoDiagonal());
  // A plain still image is painted by the video area itself.
  if (bImageMode && pRender->NGLMajor() >= 2) pRender->RedrawStillIfMoved();
}

void CVlcPlayer::Redraw() {
  if (!pRender) return;
  pRender->ApplyViewInput(requests, VideoDiagonal());
  if (bImageMode && pRender->NGLMajor() >= 2) pRender->RenderFrame(nullptr);
}

void CVlcPlayer::SetZoom(int nDirection) {
  if (nStartMode == kModeQuad || !pRender) return;
  // Several notches between two frames each count: they build on the zoom
  // still pending, not on the field of view the next frame will change.
  const float from = requests.bZoom ? requests.fZoomFov : CurrentFov();
  requests.fZoomFov = from + (nDirection >= 0 ? 10.0f : -10.0f);
  requests.bZoom = true;
}

void CVlcPlayer::SetDrag(float dx, float dy) {
  if (nStartMode == kModeQuad) return;
  // Mouse moves come faster than frames: moves between two redraws add up
  // instead of the last one replacing the others.
  requests.fDragDx = requests.bDrag ? requests.fDragDx + dx : dx;
  requests.fDragDy = requests.bDrag ? requests.fDragDy + dy : dy;
  requests.bDrag = true;
}

void CVlcPlayer::SetFling(float vx, float vy) {
  if (nStartMode == kModeQuad) return;
  requests.fFlingVx = vx;
  requests.fFlingVy = vy;
  requests.bFling = true;
}

void CVlcPlayer::SetViewMode(int nMode) {
  if (nMode == kCommandReset) {
    ResetView();
  } else if (nMode >= kModeSphere && nMode <= kModeQuad) {
    nStartMode = nMode;
    if (pRender) pRender->SetMode(nMode);
  }
}

void CVlcPlayer::SetUpsideDown(bool bUpsideDown) {
  if (pRender) pRender->SetUpsideDown(bUpsideDown);
}

}  // namespace kuvo
