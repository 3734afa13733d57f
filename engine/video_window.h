#pragma once
// What the player needs from the window that shows its pictures. The video
// area implements it; the player never reaches past it into the window tree.
#include <QImage>

class QObject;
class QWindow;

namespace kuvo {

class IVideoWindow {
 public:
  virtual ~IVideoWindow() = default;

  // The native surface the renderer draws into, and into which the engine
  // draws by itself when the driver has no OpenGL 2.0.
  virtual QWindow* Surface() = 0;
  // The video area itself: the renderer's notifications go there.
  virtual QObject* Receiver() = 0;
  // The window that owns the video area: it receives the player's messages.
  virtual QObject* Owner() = 0;
  virtual void TakeFocus() = 0;
  // Plain (non-panoramic) still image, stretched over the whole area; a
  // null image removes it and gives the area back to the renderer.
  virtual void ShowPlainImage(const QImage& image) = 0;
  // The question asked when the driver lacks OpenGL 2.0: play plainly?
  // True for OK.
  virtual bool AskPlainDisplay() = 0;
};

}  // namespace kuvo
