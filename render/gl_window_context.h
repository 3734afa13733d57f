#pragma once
// An OpenGL context on a native window, made current by whichever thread
// draws. Kept apart from the renderer so that the GL entry points (GLEW) and
// Qt's own GL headers never meet in one translation unit.
//
// Threads: construct on the window's (user-interface) thread. Create(),
// SwapBuffers() and Release() run on the drawing thread; Create() makes the
// context belong to and be current on that thread, Release() undoes both.
// Width()/Height() may be read from any thread.
#include <atomic>
#include <functional>
#include <memory>

class QOpenGLContext;
class QWindow;

namespace kuvo {

class CGlWindowContext {
 public:
  // The window gets an OpenGL surface and a native handle if it lacks them.
  // Without a window (null) no context is ever made. `changed` is called on
  // the window's thread when the window is resized, shown, hidden or
  // exposed.
  explicit CGlWindowContext(QWindow* pWindow, std::function<void()> changed = {});
  ~CGlWindowContext();
  CGlWindowContext(const CGlWindowContext&) = delete;
  CGlWindowContext& operator=(const CGlWindowContext&) = delete;

  // Creates the context on the calling thread and makes it current there.
  bool Create();
  // Makes no context current and deletes it; safe when none exists.
  void Release();
  bool Exists() const { return pContext != nullptr; }
  void SwapBuffers();

  // Framebuffer size of the window in pixels.
  int Width() const { return nWidth.load(std::memory_order_relaxed); }
  int Height() const { return nHeight.load(std::memory_order_relaxed); }
  QWindow* Window() const { return pWindow; }

 private:
  class SizeWatcher;
  QWindow* pWindow;
  std::function<void()> fnChanged;
  QOpenGLContext* pContext = nullptr;
  std::unique_ptr<SizeWatcher> pWatcher;
  std::atomic<int> nWidth{0};
  std::atomic<int> nHeight{0};
  std::atomic<bool> bExposed{false};
};

}  // namespace kuvo
