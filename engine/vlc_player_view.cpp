// The user's view requests and the redraw of still images.
#include <QWindow>

#include <cmath>

#include "engine/vlc_player.h"
#include "render/opengl_render.h"

namespace kuvo {

float CVlcPlayer::VideoDiagonal() const {
  QWindow* surface = hVideoWnd ? hVideoWnd->Surface() : nullptr;
  if (!surface) return 0.0f;
  const double w = surface->width();
  const double h = surface->height();
  return static_cast<float>(std::sqrt(w * w + h * h));
}

void CVlcPlayer::ResetView() {
  if (pRender) pRender->ResetView();
}

void CVlcPlayer::Refresh() {
  if (!pRender) return;
  pRender->ApplyPendingViewInput(VideoDiagonal());
  // A plain still image is painted by the video area itself.
  if (bImageMode && pRender->NGLMajor() >= 2) pRender->RedrawStillIfMoved();
}

void CVlcPlayer::Redraw() {
  if (!pRender) return;
  // A paused video's picture is drawn again at the engine's next showing.
  if (!bImageMode) pRender->RequestRedraw();
  pRender->ApplyPendingViewInput(VideoDiagonal());
  if (bImageMode && pRender->NGLMajor() >= 2) pRender->RenderFrame(nullptr);
}

void CVlcPlayer::SetZoom(int nDirection) {
  if (nStartMode == kModeQuad || !pRender) return;
  pRender->AddZoom(nDirection >= 0 ? 10.0f : -10.0f);
}

void CVlcPlayer::SetDrag(float dx, float dy) {
  if (nStartMode == kModeQuad || !pRender) return;
  pRender->AddDrag(dx, dy);
}

void CVlcPlayer::SetFling(float vx, float vy) {
  if (nStartMode == kModeQuad || !pRender) return;
  pRender->SetFling(vx, vy);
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
