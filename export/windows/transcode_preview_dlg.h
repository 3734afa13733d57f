#pragma once
// CTranscodePreviewDlg: the trim preview inside the converter. It plays the
// chosen input through a player of its own, lets the user pick the part of
// a video to convert with the two-thumb slider, and loops playback inside
// that range. A photo is shown still, its range fixed at the whole. The
// window holding it hears of every change of the range in time (a moved
// end, the length once known) as kTrimRangeChanged.
#include <QBasicTimer>
#include <QString>
#include <QWidget>

#include <cstdint>

#include "engine/vlc_player.h"
#include "platform/messages.h"

class QLabel;
class QSlider;

namespace kuvo {

class CButtonEx;
class CRangeSlider;
class CVideoControl;

class CTranscodePreviewDlg : public WindowMessageReceiver<QWidget> {
  Q_OBJECT
 public:
  explicit CTranscodePreviewDlg(QWidget* parent);
  ~CTranscodePreviewDlg() override;

  // The converter's input: stops what plays, opens the file and stands
  // paused on its first frame with the length known.
  void Load(const QString& path, bool image);
  // Stops playback (the converter before a dialog, a merge, closing).
  void RequestStop();
  // Pauses playback where it is (a job that decodes the same file starts).
  void PauseIfPlaying();

  // The range in percent of the media length, and that length.
  int Lower() const { return static_cast<int>(m_nLower); }
  int Upper() const { return static_cast<int>(m_nUpper); }
  int64_t LengthMs() const { return m_nLength; }
  int CurrentPosition() const { return static_cast<int>(m_nCurPos); }
  int GLLevel() const { return m_player.GLLevel(); }
  CVlcPlayer& Player() { return m_player; }
  CRangeSlider* RangeSlider() const { return m_pRange; }
  CVideoControl* VideoArea() const { return m_pVideo; }
  QString StartText() const;
  QString EndText() const;

  static constexpr uint32_t kUnknownLength = 0x0FFFFFFF;

 protected:
  void timerEvent(QTimerEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  // The video area asks for this when it was uncovered.
  void paintEvent(QPaintEvent* e) override;

 private:
  bool OnWindowMessage(const WindowMessage& m) override;
  void PlayPause();
  void OnPlayerEvent(uintptr_t code, intptr_t lParam);
  void OnRangeChanged(intptr_t what);
  void RangeChangedInTime();
  void OnPosition(int percent);
  void Seek(int percent);
  void ShowPlayFace(bool playing);
  void StandOnFirstPicture();
  void Layout();
  QString ClockOf(uint32_t percent) const;

  CVlcPlayer m_player;
  QString m_strPath;
  bool m_bImage = false;
  // Between opening and standing on the first picture: the first play
  // pauses once the engine has started (the length is known) and a picture
  // is on screen (a pause before it would leave the area empty).
  bool m_bFirstPlay = false;
  bool m_bStarted = false;
  bool m_bShowing = false;
  uint32_t m_nLower = 0;
  uint32_t m_nUpper = 100;
  int64_t m_nLength = kUnknownLength;
  uint32_t m_nCurPos = 0;

  CVideoControl* m_pVideo = nullptr;
  CButtonEx* m_pPlay = nullptr;
  CButtonEx* m_pStop = nullptr;
  QSlider* m_pPosition = nullptr;
  CRangeSlider* m_pRange = nullptr;
  QLabel* m_pStartText = nullptr;
  QLabel* m_pEndText = nullptr;
  QBasicTimer m_positionTimer;  // timer 1, 250 ms while playing
  QBasicTimer m_imageTimer;     // timer 5, 20 ms while a photo is shown
};

}  // namespace kuvo
