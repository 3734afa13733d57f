#pragma once
// CDevuvOvezazDlg: the program's one top-level window. It hosts the video
// area, owns the player and alone calls it: every gesture, key and engine
// event reaches it as a window message and it decides.
#include <QBasicTimer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <mutex>
#include <string>

#include "engine/vlc_player.h"
#include "ui/main/screen_record_commands.h"
#include "platform/messages.h"

namespace kuvo {

class CVideoControl;

class CDevuvOvezazDlg : public QWidget {
  Q_OBJECT
 public:
  explicit CDevuvOvezazDlg(QWidget* parent = nullptr);
  ~CDevuvOvezazDlg() override;

  // Opens a file named on the command line the way a drop does.
  void OpenFile(const QString& path);

  CVlcPlayer& Player() { return m_player; }
  CVideoControl* VideoArea() const { return m_pVideo; }
  const QString& CurrentFile() const { return m_strCurFile; }
  const QString& Title() const { return m_strTitle; }
  const QString& TotalTime() const { return m_strTotalTime; }
  int CurrentPosition() const { return m_nCurPos; }
  int64_t ShownTime() const { return m_llShownTime; }
  bool IsImage() const { return m_bImage; }
  bool IsRejected() const { return m_bRejected; }
  bool IsMaximised() const { return m_bMaximised; }
  bool IsScreenRecording() const { return m_record.IsRecording(); }
  // Frames after which the view requests were applied.
  uint64_t ViewSteps() const { return m_nViewSteps; }

  // The player's event sink: posts each engine event to the window that
  // owns the player's video area. Any thread.
  static void EventSink(CVlcPlayer* player, uint32_t code, uintptr_t wParam, intptr_t lParam);

  // Turn applied by one press of an arrow key, in degrees.
  static constexpr float kKeyTurnDegrees = 10.0f;

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:

  void OnWindowMessage(const WindowMessage& m);
  void OnPlayerEvent(uintptr_t code, intptr_t lParam);
  void PlayPauseReopen();
  // Steps 3 to 6 of opening: probe, open, play or show.
  void OpenCurrentFile();
  void DropFiles(const QStringList& files);
  void StopRequest();
  void ToggleMaximised();
  void TurnByKey(float yawDegrees, float pitchDegrees);
  void Layout();
  void SetTitle(const QString& title);
  static bool IsImagePath(const QString& path);

  CVlcPlayer m_player;
  CScreenRecordCommands m_record;
  CVideoControl* m_pVideo = nullptr;
  QString m_strCurFile;
  QString m_strTitle;
  QString m_strTotalTime;
  bool m_bImage = false;
  bool m_bRejected = false;
  bool m_bMaximised = false;
  // Seek state: position updates from the engine are dropped while a stop
  // is under way.
  std::mutex m_seekLock;
  bool m_bSuspendPosition = false;
  int m_nCurPos = 0;
  int64_t m_llShownTime = 0;
  uint64_t m_nViewSteps = 0;
  std::string m_strOutputFolder;
  QBasicTimer m_timeTimer;   // timer 2: time display, 500 ms
  QBasicTimer m_imageTimer;  // timer 5: still-image redraw, 25 ms
};

}  // namespace kuvo
