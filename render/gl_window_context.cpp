#include "render/gl_window_context.h"

#include <QEvent>
#include <QOpenGLContext>
#include <QPointer>
#include <QSurfaceFormat>
#include <QThread>
#include <QWindow>

namespace kuvo {

// Lives on the window's thread and mirrors its size and exposure into
// atomics, so the drawing thread never reads QWindow state directly.
class CGlWindowContext::SizeWatcher : public QObject {
 public:
  explicit SizeWatcher(CGlWindowContext& owner) : owner_(owner), window_(owner.pWindow) {
    window_->installEventFilter(this);
    Refresh();
  }
  // The window may be gone already (it then dropped its filters itself).
  ~SizeWatcher() override {
    if (window_) window_->removeEventFilter(this);
  }

  void Refresh() {
    const qreal ratio = owner_.pWindow->devicePixelRatio();
    owner_.nWidth.store(static_cast<int>(owner_.pWindow->width() * ratio));
    owner_.nHeight.store(static_cast<int>(owner_.pWindow->height() * ratio));
    owner_.bExposed.store(owner_.pWindow->isExposed());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == owner_.pWindow &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Expose ||
         event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
      Refresh();
      if (owner_.fnChanged) owner_.fnChanged();
    }
    return false;
  }

 private:
  CGlWindowContext& owner_;
  QPointer<QWindow> window_;
};

namespace {
QSurfaceFormat WindowFormat() {
  // Double-buffered RGBA with 24 colour bits and a 16-bit depth buffer.
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setRedBufferSize(8);
  format.setGreenBufferSize(8);
  format.setBlueBufferSize(8);
  format.setDepthBufferSize(16);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  return format;
}
}  // namespace

CGlWindowContext::CGlWindowContext(QWindow* window, std::function<void()> changed)
    : pWindow(window), fnChanged(std::move(changed)) {
  if (!pWindow) return;  // no window: no context can be made
  // The surface type is fixed when the native window is made: a window made
  // for raster drawing is remade for OpenGL (and shown again if it was).
  if (!pWindow->handle() || pWindow->surfaceType() != QSurface::OpenGLSurface) {
    const bool visible = pWindow->isVisible();
    if (pWindow->handle()) pWindow->destroy();
    pWindow->setSurfaceType(QSurface::OpenGLSurface);
    pWindow->setFormat(WindowFormat());
    pWindow->create();
    if (visible) pWindow->setVisible(true);
  }
  pWatcher = std::make_unique<SizeWatcher>(*this);
}

CGlWindowContext::~CGlWindowContext() { Release(); }

bool CGlWindowContext::Create() {
  Release();
  if (!pWindow) return false;
  pContext = new QOpenGLContext;
  pContext->setFormat(WindowFormat());
  if (!pContext->create() || !pContext->makeCurrent(pWindow)) {
    Release();
    return false;
  }
  return true;
}

void CGlWindowContext::Release() {
  if (!pContext) return;
  if (QOpenGLContext::currentContext() == pContext) pContext->doneCurrent();
  delete pContext;
  pContext = nullptr;
}

void CGlWindowContext::SwapBuffers() {
  // Swapping a window that is not on screen is undefined; the frame was drawn
  // and read back already, so it is simply not presented.
  if (pContext && bExposed.load(std::memory_order_relaxed)) pContext->swapBuffers(pWindow);
}

}  // namespace kuvo
