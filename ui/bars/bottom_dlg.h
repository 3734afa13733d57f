#pragma once
// CBOTTOMDLG: the control bar at the bottom of the main window: play or
// pause, stop, mute, volume, the seek bar, the current and total time, open
// and convert. It keeps Escape, Enter and Space to itself (they neither
// close the window nor press a button) and steps a frame on Right and Down.
// It only posts messages to the main window.
#include <QString>
#include <QWidget>

#include <cstdint>

#include "platform/messages.h"

class QLabel;

namespace kuvo {

class CButtonEx;
class CSliderCtrlEx;
class CSliderVolume;

class CBOTTOMDLG : public WindowMessageReceiver<QWidget> {
  Q_OBJECT
 public:
  // Control ids of the template, kept as object names.
  enum : int {
    kIdPlay = 1048,
    kIdStop = 1067,
    kIdMute = 1005,
    kIdOpen = 1006,
    kIdConvert = 1007,
    kIdVolume = 1043,
    kIdSeek = 1069,
    kIdCurrentTime = 1072,
    kIdTotalTime = 1073,
  };
  static constexpr int kVolumeMax = 80;
  static constexpr int kVolumeStart = 50;

  explicit CBOTTOMDLG(QWidget* owner);

  // false: the play pictures; true: the pause pictures.
  void SetPlaySymbol(bool bPause);
  bool ShowsPause() const { return m_bPause; }
  // Seek bar at `position` (0 .. 100, left alone while the user drags it)
  // and the current time.
  void UpdateTimeDisplay(int position, int64_t milliseconds);
  void SetTotalTime(const QString& text);
  // The seek bar is disabled while a screen recording runs.
  void SetRecording(bool bRecording);
  // A photo has no time: play, stop, mute, volume and the seek bar, which
  // could not act on it, are disabled while one is shown.
  void SetPhotoShown(bool bPhoto);
  bool IsPhotoShown() const { return m_bPhoto; }
  void ResetForNewFile();
  void SetConvertEnabled(bool bEnabled);
  void ApplyLanguage();

  QString CurrentTimeText() const;
  QString TotalTimeText() const;
  int Volume() const;
  bool IsMuted() const { return m_bMute; }

  CButtonEx* PlayButton() const { return m_pPlay; }
  CButtonEx* StopButton() const { return m_pStop; }
  CButtonEx* MuteButton() const { return m_pMute; }
  CButtonEx* OpenButton() const { return m_pOpen; }
  CButtonEx* ConvertButton() const { return m_pConvert; }
  CSliderCtrlEx* SeekBar() const { return m_pSeek; }
  CSliderVolume* VolumeBar() const { return m_pVolume; }

 protected:
  bool OnWindowMessage(const WindowMessage& m) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  // true when the key was the bar's to swallow.
  bool HandleKey(QKeyEvent* e);
  void ToggleMute();
  void Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

  CButtonEx* m_pPlay;
  CButtonEx* m_pStop;
  CButtonEx* m_pMute;
  CButtonEx* m_pOpen;
  CButtonEx* m_pConvert;
  CSliderCtrlEx* m_pSeek;
  CSliderVolume* m_pVolume;
  QLabel* m_pCurrent;
  QLabel* m_pTotal;
  // Enabled state of the timed controls: user-interface thread only.
  void EnableTimedControls();

  bool m_bPause = false;
  bool m_bMute = false;
  bool m_bRecording = false;
  bool m_bPhoto = false;
};

}  // namespace kuvo
