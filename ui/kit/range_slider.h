#pragma once
// CRangeSlider: a two-thumb slider choosing a range [lower, upper] of
// [min, max], with a playback marker. Either thumb can be dragged; a click
// on the band between them picks a position. Every change is posted to the
// parent as 0x496 (wParam: the control id, lParam: 0 lower, 1 upper,
// 2 clicked position; kit_messages.h). The lower thumb never reaches the
// upper value, nor the upper the lower one. Disabled, it is drawn in the
// kit's disabled colours and takes no mouse.
#include <QImage>
#include <QString>
#include <QWidget>

namespace kuvo {

class CRangeSlider : public QWidget {
  Q_OBJECT
 public:
  explicit CRangeSlider(QWidget* parent = nullptr, int controlId = 0);

  void SetMinMax(int minimum, int maximum);
  void SetRange(int lower, int upper);
  void SetMarker(int value);
  void SetThumbSize(int pixels);
  int GetMin() const { return m_nMin; }
  int GetMax() const { return m_nMax; }
  int GetLower() const { return m_nLower; }
  int GetUpper() const { return m_nUpper; }
  int GetClicked() const { return m_nClicked; }
  int GetMarker() const { return m_nMarker; }
  int ControlId() const { return m_nId; }

  int PixelOfValue(int value) const;
  int ValueAtPixel(int pixel) const;

  // Moves one end as a drag of its thumb would: kept inside [min, max] and
  // short of the other end, and posted to the parent. Screen readers move
  // the ends this way too.
  void MoveLower(int value);
  void MoveUpper(int value);
  // Where a thumb is grabbed, in the slider's own pixels.
  QRect ThumbRect(bool upper) const;
  // What screen readers call the two ends (the kit gives the slider, not
  // its ends, a name).
  void SetEndNames(const QString& lower, const QString& upper);
  QString EndName(bool upper) const { return upper ? m_strUpperName : m_strLowerName; }

  QSize sizeHint() const override { return QSize(240, 20); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Normalise();
  void Notify(intptr_t what);
  void UpdateAccessibleText();

  int m_nId;
  int m_nMin = 0, m_nMax = 100;
  int m_nLower = 0, m_nUpper = 100;
  int m_nClicked = 0;
  int m_nMarker = 0;
  int m_nThumb = 13;
  int m_nOffset = 0;
  bool m_bLowerGrabbed = false, m_bUpperGrabbed = false, m_bClickedBetween = false;
  QImage m_imgTrack, m_imgSelected, m_imgMarker;
  QImage m_imgTrackDisabled, m_imgSelectedDisabled;
  QString m_strLowerName, m_strUpperName;
};

}  // namespace kuvo
