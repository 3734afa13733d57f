#pragma once
// CDevuvOvezazDlg: the program's one top-level window. It hosts the caption
// bar, the video area and the control bar, keeps the floating view-mode
// panel under its caption, owns the player and alone calls it: every
// button, gesture, key and engine event reaches it as a window message and
// it decides.
#include <QBasicTimer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/vlc_player.h"
#include "ui/main/screen_record_commands.h"
#include "ui/main/view_path_commands.h"
#include "platform/messages.h"

class QFileDialog;
class QMenu;

namespace kuvo {

class CVideoControl;
class CCaptionDlg;
class CBOTTOMDLG;
class CFloatDlg;

// Opens the converter for the file that plays (empty: none) and returns when
// it closes. Set once by the program when the converter exists; until then
// the control bar's convert button stays disabled.
using ConverterLauncher = std::function<void(QWidget* parent, const QString& file, bool bImage)>;

class CDevuvOvezazDlg : public WindowMessageReceiver<QWidget> {
  Q_OBJECT
 public:
  explicit CDevuvOvezazDlg(QWidget* parent = nullptr);
  ~CDevuvOvezazDlg() override;

  // Opens a file named on the command line the way a drop does.
  void OpenFile(const QString& path);

  static void SetConverterLauncher(ConverterLauncher launcher);
  // Answers the open dialog instead of showing it (tests drive the open
  // flow through it); empty: the dialog is shown.
  static void SetOpenFileChooser(std::function<QStringList(QWidget* parent)> chooser);
  // The open dialog as the open flow shows it: several files, the media filter.
  static std::unique_ptr<QFileDialog> CreateOpenDialog(QWidget* parent);

  CVlcPlayer& Player() { return m_player; }
  CVideoControl* VideoArea() const { return m_pVideo; }
  CCaptionDlg* CaptionBar() const { return m_pCaption; }
  CBOTTOMDLG* ControlBar() const { return m_pBottom; }
  CFloatDlg* FloatPanel() const { return m_pFloat; }
  QMenu* PopupMenu() const { return m_pMenu; }
  CViewPathCommands& ViewPath() const { return *m_pPaths; }
  const QString& CurrentFile() const { return m_strCurFile; }
  const QString& Title() const { return m_strTitle; }
  QString TotalTime() const;
  int CurrentPosition() const { return m_nCurPos; }
  int64_t ShownTime() const { return m_llShownTime; }
  bool IsImage() const { return m_bImage; }
  bool IsRejected() const { return m_bRejected; }
  bool IsMaximised() const { return m_bMaximised; }
  const std::string& OutputFolder() const { return m_strOutputFolder; }
  const std::string& ScreenshotPath() const { return m_strScreenshotPath; }
  bool IsScreenRecording() const { return m_record.IsRecording(); }
  // Frames after which the view requests were applied.
  uint64_t ViewSteps() const { return m_nViewSteps; }

  // Turn applied by one press of an arrow key, in degrees.
  static constexpr float kKeyTurnDegrees = 10.0f;
  // Bars of the full-screen mode hide after this long without the pointer.
  static constexpr int kBarsHideMs = 3000;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  bool OnWindowMessage(const WindowMessage& m) override;
  void OnPlayerEvent(uintptr_t code, intptr_t lParam);
  void OnCommand(uint32_t command);
  void PlayPauseReopen();
  // The file dialog; only the first chosen file is taken.
  void OpenFlow();
  // Steps 3 to 6 of opening: probe, open, play or show.
  void OpenCurrentFile();
  // Waits for the probe of the file being opened with the window's events
  // flowing (it can be moved, redrawn, closed); Esc, closing or another
  // open cancel it. 0 when it answered, kProbeTimedOut or kProbeCancelled.
  int WaitForProbe(const CameraProbeTask& task);
  // The reason a probed file is refused, in the interface language.
  QString RefusalText() const;
  void DropFiles(const QStringList& files);
  void StopRequest();
  void ToggleMaximised();
  void TakeScreenshot();
  void OpenConverter();
  void OfferFloatPanel();
  void HideFloatPanel();
  void PlaceFloatPanel();
  void ShowBars(bool caption, bool control);
  // Full screen: the pointer near the top or the bottom edge (window
  // coordinates) brings that bar back.
  void RevealBarsAt(QPoint point);
  void BuildMenu();
  void OpenLanguageDialog();
  void TurnByKey(float yawDegrees, float pitchDegrees);
  void Layout();
  void SetTitle(const QString& title);
  void ApplyLanguage();
  bool FileShown() const;
  // Which border or corner a point of the window resizes, none when 0.
  Qt::Edges ResizeEdgesAt(QPoint point) const;

  CVlcPlayer m_player;
  CScreenRecordCommands m_record;
  std::unique_ptr<CViewPathCommands> m_pPaths;  // made once the bars exist
  CVideoControl* m_pVideo = nullptr;
  CCaptionDlg* m_pCaption = nullptr;
  CBOTTOMDLG* m_pBottom = nullptr;
  CFloatDlg* m_pFloat = nullptr;
  QMenu* m_pMenu = nullptr;
  QString m_strCurFile;
  QString m_strTitle;
  bool m_bImage = false;
  bool m_bRejected = false;
  bool m_bMaximised = false;
  QRect m_rcNormal;  // the window's place before the full screen
  bool m_bConverterOpen = false;
  // UI thread: a probe is being waited for; it was cancelled; an open came
  // meanwhile and runs once the wait has unwound.
  bool m_bProbing = false;
  bool m_bProbeCancelled = false;
  bool m_bReopenAfterProbe = false;
  // Seek state: position updates from the engine are dropped while a stop
  // is under way.
  std::mutex m_seekLock;
  bool m_bSuspendPosition = false;
  int m_nCurPos = 0;
  int64_t m_llShownTime = 0;
  uint64_t m_nViewSteps = 0;
  std::string m_strOutputFolder;
  std::string m_strScreenshotPath;
  QBasicTimer m_timeTimer;   // timer 2: time display, 500 ms
  QBasicTimer m_barsTimer;   // timer 3: full screen hides the bars
  QBasicTimer m_panelTimer;  // timer 4: the floating panel hides
  QBasicTimer m_imageTimer;  // timer 5: still-image view steps, 25 ms
};

}  // namespace kuvo
