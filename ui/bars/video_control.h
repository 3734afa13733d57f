#pragma once
// CVideoControl: the video area between the bars. The renderer (or, without
// OpenGL 2.0, the engine itself) draws into its native surface; mouse
// gestures on it become view requests for the main window, files dropped on
// it are handed over for opening, and the renderer's notifications are
// passed on to the main window. It never calls the player.
#include <QElapsedTimer>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include "engine/video_window.h"
#include "platform/messages.h"

class QMimeData;

namespace kuvo {

class CVideoControl;

// The native surface inside the video area. Input that reaches it is the
// video area's input.
class CVideoSurface : public QWindow {
 public:
  explicit CVideoSurface(CVideoControl* control);

 protected:
  bool event(QEvent* e) override;

 private:
  CVideoControl* m_pControl;
};

class CVideoControl : public WindowMessageReceiver<QWidget>, public IVideoWindow {
  Q_OBJECT
 public:
  explicit CVideoControl(QWidget* parent);
  ~CVideoControl() override;

  // IVideoWindow
  QWindow* Surface() override { return m_pSurface; }
  QObject* Receiver() override { return this; }
  QObject* Owner() override { return parentWidget(); }
  void TakeFocus() override;
  void ShowPlainImage(const QImage& image) override;
  bool AskPlainDisplay() override;

  const QImage& PlainImage() const { return m_imgPlain; }

  // The files of the last drop, in the order given; emptied by the call.
  QStringList TakeDroppedFiles();

  // Gestures, in video-area coordinates (also reached from the surface).
  void OnPress(QPointF point);
  void OnMove(QPointF point, bool buttonHeld);
  void OnRelease(QPointF point);
  void OnWheel(int delta);
  // Right button: the owner's picture menu at the cursor.
  void OnRightClick();
  // The surface was uncovered: the owner repaints, which redraws a still.
  void OnExposed();
  void OnDrop(const QStringList& paths);

  // The last drag and fling values handed to the main window.
  const float* DragValues() const { return m_afDrag; }
  const float* FlingValues() const { return m_afFling; }

 protected:
  bool OnWindowMessage(const WindowMessage& m) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  CVideoSurface* m_pSurface;
  QWidget* m_pContainer;
  QImage m_imgPlain;
  bool m_bPressed = false;
  QPointF m_ptLast;
  QPointF m_ptPress;
  QElapsedTimer m_clock;
  qint64 m_nPressTime = 0;
  float m_afDrag[2] = {0, 0};
  float m_afFling[2] = {0, 0};
  QStringList m_dropped;
};

// Local files named by a drag's URLs, in order.
QStringList LocalFilesOf(const QMimeData* data);

}  // namespace kuvo
