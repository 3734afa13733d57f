#pragma once
// CFloatDlg: the floating panel under the caption bar: SnapShot, Record,
// Direction, Reset, the view-mode buttons that fit the open file and, for
// a video, Key and Path (the keyframe path the view follows). It is
// a window of its own (it has to stand over the video surface), a tool
// window of the main window, which places it and shows or hides it. It only
// posts messages to the main window.
#include <QBasicTimer>
#include <QWidget>

#include <array>
#include <cstdint>

#include "calibration/file_acceptance.h"
#include "ui/bars/float_layout.h"

namespace kuvo {

class CButtonEx;

class CFloatDlg : public QWidget {
  Q_OBJECT
 public:
  // Control ids of the template, by PanelButton.
  static constexpr std::array<int, kPanelButtonCount> kIds = {1033, 1008, 1048, 1005, 1152, 1006,
                                                              1007, 1150, 1066, 1151, 1160, 1161};

  explicit CFloatDlg(QWidget* owner);

  // Before a file opens: which buttons it gets (its view-mode set; a still
  // image has no Record) and the mode it opens in, shown as chosen.
  void SetUpForFile(ViewModeSet modes, bool bImage, int nStartMode);
  // Nothing open: every button hidden, no mode chosen, direction upright.
  void Reset();
  void SetRecordEnabled(bool bEnabled);
  // Shows `mode` as the chosen one (the main window switched it itself).
  void ShowMode(int mode);
  // While a screen recording runs the Record button blinks (timer 4, 500 ms)
  // and a press stops it, but only 3 s after the press that started it.
  void SetRecording(bool bRecording);
  bool IsRecording() const { return m_bRecording; }
  // Places the buttons for the current width.
  void LayoutButtons();
  bool DirectionState() const { return m_bDirection; }
  int SelectedMode() const { return m_nSelectedMode; }
  void ApplyLanguage();

  CButtonEx* Button(PanelButton which) const { return m_apButtons[which]; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void timerEvent(QTimerEvent* e) override;

 private:
  void OnButton(PanelButton which);
  void SelectMode(int mode);
  void Post(uint32_t message, intptr_t lParam = 0);

  std::array<CButtonEx*, kPanelButtonCount> m_apButtons{};
  ViewModeSet m_modes = ViewModeSet::kNone;
  bool m_bImage = false;
  bool m_bDirection = false;
  int m_nSelectedMode = -1;
  bool m_bRecording = false;
  int64_t m_llRecordPressMs = 0;  // steady clock, of the press that started the recording
  QBasicTimer m_blinkTimer;       // timer 4
  bool m_bBlinkOn = false;
};

}  // namespace kuvo
