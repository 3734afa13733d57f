#pragma once
// CSliderCtrlEx: the seek bar. A thin dark track, the played part in the
// accent blue, a round thumb that shows while the pointer is over the bar
// and hides 2 s after it leaves. While the left button is held it posts
// WM_HSCROLL / SB_THUMBTRACK to its parent for every change of position,
// and at release, once, SB_THUMBPOSITION when the position changed during
// the press (see kit_messages.h for the parameters). Marks may stand on the
// track (the keys of a path): a left click on one posts kSliderMark with
// kMarkClicked instead of seeking, a right click kMarkMenu.
#include <QBasicTimer>
#include <QImage>
#include <QSlider>

#include <vector>

namespace kuvo {

class CSliderCtrlEx : public QSlider {
  Q_OBJECT
 public:
  explicit CSliderCtrlEx(QWidget* parent = nullptr);

  // The position set by the program (no message is posted).
  void SetPos(int position) { setValue(position); }
  int GetPos() const { return value(); }
  // A picture whose pattern fills the 2-pixel track instead of the plain colour.
  void SetBkImage(int id);

  bool IsThumbVisible() const { return m_bThumbVisible; }
  bool IsDragging() const { return m_bDragging; }
  // x of the drawn position: the mouse while dragging, else the value's.
  int PositionPixel() const;

  // Marks at fractions (0 .. 1) of the track; `selected` (-1: none) stands out.
  void SetMarks(std::vector<double> fractions, int selected);
  const std::vector<double>& Marks() const { return m_marks; }
  // x of mark `index` on the track.
  int MarkPixel(size_t index) const;
  // The mark a press at x hits, or -1 (the nearest within reach).
  int MarkAt(int x) const;
  static constexpr int kMarkReach = 5;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void ShowThumb();
  void ApplyMouse(int x);
  void Post(uint32_t code);

  QImage m_imgThumb, m_imgThumbPressed, m_imgTrack;
  QBasicTimer m_hideTimer;
  bool m_bThumbVisible = false;
  bool m_bPressed = false;
  bool m_bDragging = false;
  bool m_bChanged = false;
  int m_nDragX = 0;
  std::vector<double> m_marks;
  int m_nSelectedMark = -1;
};

}  // namespace kuvo
