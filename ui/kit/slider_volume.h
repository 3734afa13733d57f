#pragma once
// CSliderVolume: the volume bar. A 3-pixel track, the level as a 2-pixel
// accent bar over it and a round thumb at the level. Pressing or dragging
// sets the level from the mouse and posts WM_HSCROLL / SB_THUMBTRACK to the
// parent (kit_messages.h), like the seek bar.
#include <QImage>
#include <QSlider>

namespace kuvo {

class CSliderVolume : public QSlider {
  Q_OBJECT
 public:
  explicit CSliderVolume(QWidget* parent = nullptr);

  // Loads the bar's pictures (background, thumb, hovered thumb, pressed thumb).
  void SetSkin();
  void SetPos(int position) { setValue(position); }
  int GetPos() const { return value(); }
  // x of the level's end.
  int LevelPixel() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int TrackWidth() const { return std::max(0, width() - 18); }
  // A press always notifies; a drag only when the level changes.
  void ApplyMouse(int x, bool notifyUnchanged);

  QImage m_imgBackground, m_imgThumb, m_imgThumbHover, m_imgThumbPressed;
  bool m_bPressed = false;
  bool m_bHover = false;
};

}  // namespace kuvo
