/*
 * The player's frameless main window owns the player, the video area, the caption and control
 * bars, the floating panel and the view-path commands, and it routes most actions through window
 * messages handled in OnWindowMessage. Opening a file runs from OpenFlow (which opens directly) or
 * from DropFiles (which posts kPlayPause to PlayPauseReopen) into OpenCurrentFile. OpenCurrentFile
 * checks the input, probes it while pumping events, and then either refuses it or opens it and
 * starts playback or the photo refresh timer. Four timers share timerEvent: time display, bar
 * hiding, panel hiding and photo refresh. In full screen the bars hide after a delay and return
 * when the pointer nears the top or bottom.
 */
#include "ui/main/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/capture_names.h"
#include "app/output_folder.h"
#include "calibration/input_check.h"
#include "calibration/panorama_marking.h"
#include "calibration/picture_limits.h"
#include "calibration/spherical_metadata.h"
#include "render/opengl_render.h"
#include "ui/bars/bottom_dlg.h"
#include "ui/bars/caption_dlg.h"
#include "ui/bars/float_dlg.h"
#include "ui/bars/player_messages.h"
#include "ui/bars/video_control.h"
#include "ui/kit/dlg_set_language.h"
#include "ui/kit/kit_accessibility.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/message_box.h"
#include "ui/kit/my_menu.h"
#include "ui/kit/png_ids.h"
#include "ui/kit/strings.h"
#include "ui/kit/time_text.h"
#include "ui/main/input_messages.h"

namespace kuvo {

namespace {
// Both the minimum size and the size the window starts at.
constexpr int kMinWidth = 1024;
constexpr int kMinHeight = 597;
constexpr int kCaptionHeight = 30;
constexpr int kControlHeight = 55;
// Width in pixels of the edge strip where a left press starts a system resize (see ResizeEdgesAt).
constexpr int kResizeBorder = 5;
// With the 30-pixel caption, pointer heights 30 to 59 offer the panel.
constexpr int kPanelStripEnd = 60;  // the strip below the caption that offers the panel
// The period of the time display refresh, in milliseconds.
constexpr int kTimeDisplayMs = 500;
constexpr int kPanelHideMs = 3000;
// The redraw period for a shown photo: 25 ms, about 40 redraws a second.
constexpr int kImageStepMs = 25;
// One wheel notch in wheel-delta units. The + and - keys post it as a kWheel message.
constexpr int kWheelNotch = 120;

// A single launcher shared by every window. It is empty until SetConverterLauncher is called, and
// while it is empty the Convert button is disabled and OpenConverter does nothing.
ConverterLauncher& Launcher() {
  static ConverterLauncher launcher;
  return launcher;
}

QString FileNameOf(const QString& path) { return QFileInfo(path).fileName(); }
}  // namespace

// The constructor reads the launcher once to enable the Convert button, so this must run before
// the window is built for the button to match.
void CDevuvOvezazDlg::SetConverterLauncher(ConverterLauncher launcher) { Launcher() = std::move(launcher); }

CDevuvOvezazDlg::CDevuvOvezazDlg(QWidget* parent) : WindowMessageReceiver(parent) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setMinimumSize(kMinWidth, kMinHeight);
  resize(kMinWidth, kMinHeight);
  setAcceptDrops(true);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // A frame to screen readers, as a framed main window is.
  ui::SetAccessibleRole(this, QAccessible::Window);

  // The video area is created and handed to the player before the bars, because the bars and the
  // path commands work with the player.
  m_pVideo = new CVideoControl(this);
  m_player.SetVideoWindow(m_pVideo);
  m_player.SetEventSink(&PostPlayerEventToOwner);
  m_pVideo->hide();

  BuildMenu();
  m_pCaption = new CCaptionDlg(this);
  m_pBottom = new CBOTTOMDLG(this);
  m_pBottom->SetConvertEnabled(static_cast<bool>(Launcher()));
  // The panel is a window of its own (it floats over the video surface),
  // tied to this one so it never stands over other programs.
  m_pFloat = new CFloatDlg(this);
  // The bars show the recording state: the caption bar's buttons rest, the
  // seek bar is disabled, the Record button blinks.
  m_record.SetStateListener([this](bool recording) {
    m_pCaption->SetRecording(recording);
    m_pBottom->SetRecording(recording);
    m_pFloat->SetRecording(recording);
  });
  m_pFloat->hide();
  // Created after the bottom bar and the panel, because it holds the bottom bar's seek bar and the
  // panel.
  m_pPaths = std::make_unique<CViewPathCommands>(this, m_player, m_pBottom->SeekBar(), m_pFloat);

  SetTitle(QString());
  ApplyLanguage();
  Layout();
  m_strOutputFolder = app::LoadOutputFolder();
}

CDevuvOvezazDlg::~CDevuvOvezazDlg() {
  // The renderer draws into the video area: the player goes first. The
  // bars and the panel are children and go with the window after it.
  m_player.Close();
}

QString CDevuvOvezazDlg::TotalTime() const { return m_pBottom->TotalTimeText(); }

// A photo has no playing state, so it counts as shown only while the player is in image mode and
// the video area is visible.
bool CDevuvOvezazDlg::FileShown() const {
  const int state = m_player.State();
  return state == kStatePlaying || state == kStatePaused || (m_bImage && m_player.IsImageMode() && m_pVideo->isVisible());
}

// The player state is read once on entry, so each handler tests the state as it was before that
// handler acts. Every message, known or not, reports itself handled.
bool CDevuvOvezazDlg::OnWindowMessage(const WindowMessage& m) {
  const int state = m_player.State();
  const bool playingOrPaused = state == kStatePlaying || state == kStatePaused;
  const bool fileOpen = !m_strCurFile.isEmpty();
  switch (m.msg()) {
    case msg::kSnapShot:
      TakeScreenshot();
      break;
    case msg::kPlayPause:
      PlayPauseReopen();
      break;
    case msg::kPlayerPosition: {
      std::lock_guard lock(m_seekLock);
      // A position of 0 is ignored, and so is any position while PLAYER_END's suspension is set. A
      // late report from a stopped file therefore cannot move the shown position off 0 until
      // PLAYER_PLAYING clears the suspension.
      if (playingOrPaused && m.lParam() != 0 && !m_bSuspendPosition) m_nCurPos = static_cast<int>(m.lParam());
      break;
    }
    case msg::kVolume:
      if (fileOpen) m_player.SetVolume(static_cast<int>(m.lParam()));
      break;
    case msg::kSeek:
      if (fileOpen) {
        m_nCurPos = static_cast<int>(m.lParam());
        m_player.SetPosition(m_nCurPos);
      }
      break;
    case msg::kClose:
      close();
      // The record stop is posted, so it is handled after the close has been processed.
      PostWindowMessage(this, msg::kRecordStop);
      break;
    case msg::kMinimise:
      showMinimized();
      break;
    case msg::kOpenFile:
      // With a renderer below GL level 2, playback is stopped before the chooser opens. Otherwise
      // the old file keeps playing until a new one is chosen.
      if (m_player.GLLevel() < 2) StopRequest();
      OpenFlow();
      break;
    case msg::kNextFrame:
      m_player.NextFrame();
      break;
    case msg::kMute:
      if (fileOpen) m_player.SetMute(m.wParam() != 0);
      break;
    case msg::kToggleMaximised:
      ToggleMaximised();
      break;
    case msg::kPlayerEvent:
      OnPlayerEvent(m.wParam(), m.lParam());
      break;
    case msg::kCaptionHover:
      // Hovering the caption in full screen shows it, keeps the control bar as it is, and stops
      // the hide countdown while the pointer stays there.
      if (m_bMaximised) {
        ShowBars(true, m_pBottom->isVisible());
        m_barsTimer.stop();
      }
      break;
    case msg::kVideoPointerMoved:
      if (m_bMaximised) {
        // The pointer arrives in video-area coordinates and is mapped to the window, so
        // RevealBarsAt can compare it with the window's height.
        RevealBarsAt(m_pVideo->mapTo(this, QPoint(static_cast<int>(m.wParam()), static_cast<int>(m.lParam()))));
      }
      break;
    case msg::kCaptionLeave:
    case msg::kControlBarHover:
      // Leaving the caption or hovering the control bar restarts the countdown that hides both
      // bars.
      if (m_bMaximised) m_barsTimer.start(kBarsHideMs, this);
      break;
    case msg::kOpenConverter:
      OpenConverter();
      break;
    case msg::kShowPanel:
      OfferFloatPanel();
      break;
    case msg::kPanelLeave:
      if (m_pFloat->isVisible()) m_panelTimer.start(kPanelHideMs, this);
      break;
    case msg::kFrameDrawn:
      // Path following advances one step, and the view-step count grows, for each drawn frame
      // while a video is playing or paused.
      if (playingOrPaused) {
        m_pPaths->FollowStep();
        m_player.Refresh();
        ++m_nViewSteps;
      }
      break;
    case msg::kSetKey:
      if (playingOrPaused && !m_bImage) m_pPaths->SetKeyNow();
      break;
    case msg::kPathMenu:
      HideFloatPanel();
      m_pPaths->ShowPathMenu(QCursor::pos());
      break;
    case msg::kKeyMark:
      if (playingOrPaused) m_pPaths->OnMark(static_cast<int>(m.wParam()), m.lParam());
      break;
    case msg::kDrag:
    case msg::kFling:
    case msg::kWheel:
      ApplyViewGesture(m_player, m);
      break;
    case msg::kViewMode: {
      const int mode = static_cast<int>(m.lParam());
      // The direction command is not a view mode: it applies the panel's upside-down state
      // instead.
      if (mode == kCommandDirection) {
        m_player.SetUpsideDown(m_pFloat->DirectionState());
      } else {
        m_player.SetViewMode(mode);
      }
      break;
    }
    case msg::kDropFiles:
      DropFiles(m_pVideo->TakeDroppedFiles());
      break;
    case msg::kRecordStart:
      // Recording is allowed for a video that is playing or paused, or for an open photo.
      m_record.Start(m_player, playingOrPaused || (m_bImage && !m_strCurFile.isEmpty()), m_strCurFile,
                     m_strOutputFolder, this);
      break;
    case msg::kRecordStop:
      m_record.Stop(m_player);
      break;
    case msg::kRecordSaved:
      // When there is no renderer, the report gets an empty error text.
      m_record.Report(this, m.wParam(), m_player.Renderer() ? m_player.Renderer()->RecordError() : std::string());
      break;
    case msg::kLeftButtonDown:
      HideFloatPanel();
      break;
    case msg::kScreenshotSaved:
      ui::UiMessageBox(this,
                       ui::LoadUiString(ui::kStrScreenshotSaved) + QStringLiteral(": ") +
                           QString::fromStdString(m_strScreenshotPath),
                       ui::LoadUiString(ui::kStrFinish));
      break;
    case msg::kScreenshotFailed:
      if (COpenglRender* render = m_player.Renderer()) {
        ui::UiMessageBox(this, ui::LoadUiString(ui::kStrScreenshotFailed)
                                   .arg(QString::fromStdString(render->ScreenshotError())));
      }
      break;
    case msg::kCommand:
      OnCommand(static_cast<uint32_t>(m.wParam()));
      break;
    default:
      break;
  }
  return true;
}

void CDevuvOvezazDlg::OnCommand(uint32_t command) {
  switch (command) {
    case msg::kCmdPopupMenu:
      m_pMenu->popup(QCursor::pos());
      break;
    case msg::kCmdOpenFile:
      PostWindowMessage(this, msg::kOpenFile);
      break;
    case msg::kCmdExit:
      close();
      break;
    case msg::kCmdLanguage:
      OpenLanguageDialog();
      break;
    case msg::kCmdRotateNone:
    case msg::kCmdRotate90:
    case msg::kCmdRotate180:
    case msg::kCmdRotate270:
      // The rotation is the command's offset from kCmdRotateNone times 90, so an offset of 2 gives
      // 180 degrees.
      if (!m_strCurFile.isEmpty()) m_player.SetRotation(static_cast<int>(command - msg::kCmdRotateNone) * 90);
      break;
    default:
      break;
  }
}

// PLAYER_END returns the window to its no-file look, but it keeps m_strCurFile, so a later play
// request reopens the same file.
void CDevuvOvezazDlg::OnPlayerEvent(uintptr_t code, intptr_t lParam) {
  switch (code) {
    case PLAYER_END: {
      {
        // The suspension and the zero position are set together under the lock, so a position
        // message handled afterwards cannot restore the old position.
        std::lock_guard lock(m_seekLock);
        m_bSuspendPosition = true;
        m_nCurPos = 0;
      }
      m_pBottom->SetPlaySymbol(false);
      m_player.Stop();
      PostWindowMessage(this, msg::kRecordStop);
      m_timeTimer.stop();
      if (m_bImage) m_imageTimer.stop();
      m_llShownTime = 0;
      m_pBottom->UpdateTimeDisplay(0, 0);
      m_pVideo->hide();
      SetTitle(QString());
      m_pBottom->SetTotalTime(QString::fromStdString(ui::FormatClock(0)));
      m_pFloat->Reset();
      // The panel's reset direction state is pushed back to the player, so the next file does not
      // start upside down.
      m_player.SetUpsideDown(m_pFloat->DirectionState());
      m_pBottom->SetPhotoShown(false);
      m_pPaths->FileClosed();
      update();
      break;
    }
    case PLAYER_PAUSED:
      m_pBottom->SetPlaySymbol(false);
      break;
    case PLAYER_PLAYING: {
      {
        std::lock_guard lock(m_seekLock);
        m_bSuspendPosition = false;
      }
      m_pBottom->SetPlaySymbol(true);
      // A new media player starts at the engine's own level: the bar's
      // volume and mute apply to it too.
      m_player.SetVolume(m_pBottom->Volume());
      m_player.SetMute(m_pBottom->IsMuted());
      // A positive lParam is the duration in milliseconds: 95,000 shows as "00:01:35".
      if (lParam > 0) m_pBottom->SetTotalTime(QString::fromStdString(ui::FormatClock(static_cast<int64_t>(lParam))));
      break;
    }
    default:
      break;
  }
}

// The message is sent rather than posted, so the full end-of-file reset in OnPlayerEvent has
// finished before the caller goes on.
void CDevuvOvezazDlg::StopRequest() { SendWindowMessage(this, msg::kPlayerEvent, PLAYER_END, msg::kStopRequestParam); }

// A file opened from outside takes the same path as a dropped one.
void CDevuvOvezazDlg::OpenFile(const QString& path) { DropFiles(QStringList{path}); }

namespace {
// A replaceable file chooser. While it is empty, OpenFlow shows the dialog from CreateOpenDialog.
std::function<QStringList(QWidget*)>& OpenFileChooser() {
  static std::function<QStringList(QWidget*)> chooser;
  return chooser;
}
}  // namespace

void CDevuvOvezazDlg::SetOpenFileChooser(std::function<QStringList(QWidget* parent)> chooser) {
  OpenFileChooser() = std::move(chooser);
}

std::unique_ptr<QFileDialog> CDevuvOvezazDlg::CreateOpenDialog(QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent);
  dialog->setObjectName(QStringLiteral("openFileDialog"));
  // Only the kinds the player opens (MP4 and MOV videos, JPEG photos); any
  // other file is there under "All Files", for a video with another name.
  dialog->setNameFilters({ui::LoadUiString(ui::kStrOpenableFilesFilter), ui::LoadUiString(ui::kStrAllFilesFilter)});
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  return dialog;
}

// A cancelled dialog or an empty selection leaves the current file untouched. Only the first
// chosen file is opened.
void CDevuvOvezazDlg::OpenFlow() {
  QStringList chosen;
  if (OpenFileChooser()) {
    chosen = OpenFileChooser()(this);
  } else {
    const std::unique_ptr<QFileDialog> dialog = CreateOpenDialog(this);
    if (dialog->exec() != QDialog::Accepted) return;
    chosen = dialog->selectedFiles();
  }
  if (chosen.isEmpty()) return;
  // Only the caption strip is repainted, where the title will change.
  update(0, 0, width(), kCaptionHeight);
  m_strCurFile = chosen.first();
  if (m_bImage) {
    m_bImage = false;
    m_imageTimer.stop();
  }
  m_bImage = IsStillImagePath(m_strCurFile.toUtf8().constData());
  // Cleared so that the panel can be offered again once the new file opens.
  m_bRejected = false;
  OpenCurrentFile();
}

// Only the first dropped file is used. The open itself happens later, when the posted kPlayPause
// reaches PlayPauseReopen.
void CDevuvOvezazDlg::DropFiles(const QStringList& files) {
  if (files.isEmpty()) return;
  // A drop replaces whatever plays: stopped first, so that the play request
  // that follows opens the new file instead of pausing the old one.
  StopRequest();
  m_strCurFile.clear();
  if (m_bImage) m_imageTimer.stop();
  m_bImage = false;
  m_strCurFile = files.first();
  m_bImage = IsStillImagePath(m_strCurFile.toUtf8().constData());
  PostWindowMessage(this, msg::kPlayPause);
}

void CDevuvOvezazDlg::PlayPauseReopen() {
  if (m_strCurFile.isEmpty()) return;
  // A photo shown has nothing to play; reopening it would only reset its view.
  if (m_bImage && FileShown()) return;
  switch (m_player.State()) {
    case kStatePlaying:
      m_player.Pause();
      m_pBottom->SetPlaySymbol(false);
      m_pFloat->SetRecordEnabled(false);
      break;
    case kStatePaused:
      m_player.Play();
      m_pBottom->SetPlaySymbol(true);
      m_pFloat->SetRecordEnabled(true);
      break;
    case kStateNothing:
    case kStateStopped:
      m_bRejected = false;
      m_bImage = IsStillImagePath(m_strCurFile.toUtf8().constData());
      OpenCurrentFile();
      // The play symbol is set only when the open actually left a video playing. A refused or
      // failed open leaves the symbol alone.
      if (!m_bImage && m_player.State() == kStatePlaying) m_pBottom->SetPlaySymbol(true);
      break;
    default:
      break;
  }
}

// Polls the probe every 10 ms and runs up to 10 ms of events between polls, so the window stays
// responsive. Returns 0 when the task finishes, kProbeCancelled when Escape, closing or a
// re-entered open sets m_bProbeCancelled, and kProbeTimedOut when the task runs past
// kProbeTimeLimit. Every exit leaves through the loop, so the busy cursor is always restored.
int CDevuvOvezazDlg::WaitForProbe(const CameraProbeTask& task) {
  m_bProbing = true;
  m_bProbeCancelled = false;
  QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  QElapsedTimer clock;
  clock.start();
  int result = 0;
  while (!task.WaitFor(std::chrono::milliseconds(10))) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (m_bProbeCancelled) {
      result = kProbeCancelled;
      break;
    }
    if (task.OutOfTime(kProbeTimeLimit, std::chrono::milliseconds(clock.elapsed()))) {
      result = kProbeTimedOut;
      break;
    }
  }
  QGuiApplication::restoreOverrideCursor();
  m_bProbing = false;
  return result;
}

// The checks run in a fixed order: the container structure first, then the picture size (only when
// a width is known), then the record result, then an unknown panorama marking. The generic "not
// qualified" text comes only when none of these applies.
QString CDevuvOvezazDlg::RefusalText() const {
  const CameraProbe& probe = m_player.LastProbe();
  switch (probe.structure.verdict) {
    case Mp4Structure::kTableOverrun: return ui::LoadUiString(ui::kStrDamagedTable);
    case Mp4Structure::kNestedTracks: return ui::LoadUiString(ui::kStrNestedTracks);
    case Mp4Structure::kTooManyTracks: return ui::LoadUiString(ui::kStrTooManyTracks).arg(kMaxMp4Tracks);
    case Mp4Structure::kPlausible: break;
  }
  if (!PictureSizeAllowed(probe.nWidth, probe.nHeight) && probe.nWidth > 0) {
    return ui::LoadUiString(ui::kStrPictureTooLarge);
  }
  // Record results of 1000 or more are named with their number in %1. Lower results fall through
  // to the checks that follow.
  if (probe.nTableResult >= 1000) return ui::LoadUiString(ui::kStrRecordUnusable).arg(probe.nTableResult);
  if (HasUnrecognisedPanoramaMarking(m_strCurFile.toUtf8().constData())) {
    return ui::LoadUiString(ui::kStrPanoramaMarkingUnknown);
  }
  return ui::LoadUiString(ui::kStrNotQualified);
}

void CDevuvOvezazDlg::OpenCurrentFile() {
  if (m_bProbing) {
    // Re-entered from the events the wait lets through: the file being
    // probed is given up, and this open runs once the wait has unwound.
    m_bProbeCancelled = true;
    m_bReopenAfterProbe = true;
    return;
  }
  const QString name = FileNameOf(m_strCurFile);
  // With playback unusable, the binding problems are shown and nothing about the current state
  // changes.
  if (!m_player.PlaybackReady()) {
    ui::UiMessageBox(this, QString::fromStdString(m_player.BindingProblems().Describe()));
    return;
  }
  const std::string path = m_strCurFile.toStdString();
  // A file that cannot be read at all is named with the reason; only one
  // that was read can be "not captured by a qualified camera".
  int error = 0;
  const InputProblem problem = CheckInputFile(path.c_str(), &error);
  // A file with an input problem is not probed and counts as refused, with the value 1.
  const int probed = problem != InputProblem::kNone
                         ? 1
                         : m_player.ProbeFile(m_bImage, path, [this](const CameraProbeTask& task) {
                             return WaitForProbe(task);
                           });
  // A cancel by Escape or by closing returns with nothing opened. A cancel caused by a re-entered
  // open runs that open now, once the wait has unwound.
  if (probed == kProbeCancelled) {
    if (m_bReopenAfterProbe) {
      m_bReopenAfterProbe = false;
      OpenCurrentFile();
    }
    return;
  }
  if (probed != 0) {
    // Stopped at once rather than by a posted request: the stop clears the
    // title, and the refused file's name has to stay.
    if (m_player.State() != kStateNothing) StopRequest();
    SetTitle(name);
    m_bRejected = true;
    // The message chosen depends on the case: an input problem comes before a timeout, and a
    // timeout comes before the probe's own refusal.
    QString text = RefusalText();
    if (problem != InputProblem::kNone) {
      text = ui::InputProblemText(problem, m_strCurFile, error);
    } else if (probed == kProbeTimedOut) {
      // The limit's count is divided by 1000 for the message, so a count of 20000 shows 20.
      text = ui::LoadUiString(ui::kStrProbeTimedOut).arg(kProbeTimeLimit.count() / 1000);
    }
    ui::UiMessageBox(this, text);
    return;
  }
  // Opening stops what was open, and that stop resets the panel: the
  // panel learns about the new file once it is open.
  if (!m_player.Open(path, m_bImage)) {
    // Any failure to open is reported as OpenGL being required.
    ui::UiMessageBox(this, ui::LoadUiString(ui::kStrOpenGlRequired));
    return;
  }
  m_pFloat->SetUpForFile(m_player.ViewModes(), m_bImage, m_player.StartMode());
  m_pBottom->SetPhotoShown(m_bImage);
  if (m_bImage) {
    // A photo is not played: its surface is redrawn every 25 ms.
    m_imageTimer.start(kImageStepMs, this);
  } else {
    // A new video plays, whatever the last one was doing: Record is ready.
    m_pFloat->SetRecordEnabled(true);
    m_player.Play();
    m_player.SetEventSink(&PostPlayerEventToOwner);
    m_timeTimer.start(kTimeDisplayMs, this);
    m_pPaths->FileOpened(m_strCurFile);
  }
  m_pVideo->show();
  SetTitle(name);
  m_pBottom->ResetForNewFile();
  update();
}

// Returns without doing anything unless a file is shown and the renderer reports an OpenGL major
// version of 2 or more.
void CDevuvOvezazDlg::TakeScreenshot() {
  if (!FileShown()) return;
  COpenglRender* render = m_player.Renderer();
  if (!render || render->NGLMajor() < 2) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // A second shot in the same second gets "_1", ... once the first is
  // written; one asked for before the next frame replaces the request of
  // the same name (both would show that frame).
  m_strScreenshotPath =
      app::FreeCapturePath(m_strOutputFolder, app::CaptureStem(app::kScreenshotPrefix, local), ".jpg");
  // The result comes back as kScreenshotSaved or kScreenshotFailed. The saved message shows
  // m_strScreenshotPath, so it always names the latest request.
  render->RequestScreenshot(m_strScreenshotPath);
}

// The file and its kind are taken before playback is stopped and are handed to the launcher. While
// the launcher call lasts, m_bConverterOpen blocks a second launch and the panel.
void CDevuvOvezazDlg::OpenConverter() {
  HideFloatPanel();
  if (m_bConverterOpen || !Launcher()) return;
  const QString file = m_strCurFile;
  const bool image = m_bImage;
  StopRequest();
  m_bConverterOpen = true;
  Launcher()(this, file, image);
  m_bConverterOpen = false;
}

// The panel is placed even when it is not shown, but it is shown only for a file that is shown and
// was not refused.
void CDevuvOvezazDlg::OfferFloatPanel() {
  if (!m_pCaption->isVisible() || m_bConverterOpen) return;
  if (m_pFloat->isVisible()) return;
  PlaceFloatPanel();
  if (!m_bRejected && FileShown()) {
    m_pFloat->show();
    m_panelTimer.stop();
  }
}

void CDevuvOvezazDlg::HideFloatPanel() {
  if (m_pFloat->isVisible()) m_pFloat->hide();
}

// The panel is a separate window, so it is placed in global coordinates: one caption height tall,
// the window's width, overlapping the caption's last row by one pixel.
void CDevuvOvezazDlg::PlaceFloatPanel() {
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  m_pFloat->setGeometry(origin.x(), origin.y() + kCaptionHeight - 1, width(), kCaptionHeight);
  m_pFloat->LayoutButtons();
}

// The top 30 pixels bring back the caption and the bottom 55 bring back the control bar, each
// keeping the other bar's visibility.
void CDevuvOvezazDlg::RevealBarsAt(QPoint p) {
  if (p.y() < kCaptionHeight) ShowBars(true, m_pBottom->isVisible());
  if (p.y() > height() - kControlHeight) ShowBars(m_pCaption->isVisible(), true);
}

// Nothing happens when both bars already match, which saves a layout pass on every pointer move.
void CDevuvOvezazDlg::ShowBars(bool caption, bool control) {
  if (m_pCaption->isHidden() == !caption && m_pBottom->isHidden() == !control) return;
  m_pCaption->setVisible(caption);
  m_pBottom->setVisible(control);
  Layout();
}

void CDevuvOvezazDlg::timerEvent(QTimerEvent* e) {
  if (e->timerId() == m_timeTimer.timerId()) {
    m_llShownTime = m_player.GetTime();
    m_pBottom->UpdateTimeDisplay(m_nCurPos, m_llShownTime);
    m_pPaths->Tick();
  } else if (e->timerId() == m_barsTimer.timerId()) {
    // While the panel is visible the bars stay and the timer keeps running, so the hide is tried
    // again on the next tick.
    if (!m_pFloat->isVisible()) {
      ShowBars(false, false);
      m_barsTimer.stop();
    }
  } else if (e->timerId() == m_panelTimer.timerId()) {
    // In full screen the caption stays only while the pointer is on it, and the control bar is
    // hidden.
    if (m_bMaximised) ShowBars(m_pCaption->IsHovered(), false);
    HideFloatPanel();
    m_panelTimer.stop();
  } else if (e->timerId() == m_imageTimer.timerId()) {
    m_player.Refresh();
  } else {
    QWidget::timerEvent(e);
  }
}

// Leaving full screen restores the geometry saved on entry and shows both bars for good. Entering
// starts the countdown that hides them. Either way the video area takes the focus so the keys keep
// working.
void CDevuvOvezazDlg::ToggleMaximised() {
  if (m_bMaximised) {
    showNormal();
    if (m_rcNormal.isValid()) setGeometry(m_rcNormal);
    m_bMaximised = false;
    m_pCaption->SetMaxSymbol(true);
    m_barsTimer.stop();
    ShowBars(true, true);
  } else {
    m_rcNormal = geometry();
    // Where no window manager answers the full-screen request (a bare X
    // server, a kiosk session) the window covers its screen itself. First:
    // a geometry set on a full-screen window ends its full-screen state.
    if (const QScreen* shown = screen()) setGeometry(shown->geometry());
    showFullScreen();
    m_bMaximised = true;
    m_pCaption->SetMaxSymbol(false);
    m_barsTimer.start(kBarsHideMs, this);
  }
  Layout();
  m_pVideo->TakeFocus();
}

// Degrees become a drag distance through the player's own drag scale. On a 1920 x 1080 surface the
// diagonal is about 2203, giving about 18.36 per degree, so a 5 degree turn is a drag of about
// 91.8.
void CDevuvOvezazDlg::TurnByKey(float yawDegrees, float pitchDegrees) {
  // A drag of d turns the view by d x 60 / half diagonal degrees.
  QWindow* surface = m_pVideo->Surface();
  const float diagonal = static_cast<float>(std::hypot(surface->width(), surface->height()));
  const float perDegree = diagonal * 0.5f / 60.0f;
  m_player.SetDrag(yawDegrees * perDegree, pitchDegrees * perDegree);
}

// Keys that reach the window from the video area (the control bar keeps
// Escape, Enter and Space to itself and steps a frame on Right and Down).
void CDevuvOvezazDlg::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Space:
      PostWindowMessage(this, msg::kPlayPause);
      break;
    case Qt::Key_Left:
      TurnByKey(-kKeyTurnDegrees, 0);
      break;
    case Qt::Key_Right:
      TurnByKey(kKeyTurnDegrees, 0);
      break;
    case Qt::Key_Up:
      TurnByKey(0, -kKeyTurnDegrees);
      break;
    case Qt::Key_Down:
      TurnByKey(0, kKeyTurnDegrees);
      break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      PostWindowMessage(this, msg::kWheel, 0, -kWheelNotch);  // as a wheel turned forward
      break;
    case Qt::Key_Minus:
      PostWindowMessage(this, msg::kWheel, 0, kWheelNotch);
      break;
    case Qt::Key_F:
      PostWindowMessage(this, msg::kToggleMaximised);
      break;
    case Qt::Key_Escape:
      // Escape cancels a probe in progress first. Only when nothing is being probed does it leave
      // full screen.
      if (m_bProbing) {
        m_bProbeCancelled = true;
      } else if (m_bMaximised) {
        PostWindowMessage(this, msg::kToggleMaximised);
      }
      break;
    case Qt::Key_Period:
      PostWindowMessage(this, msg::kNextFrame);
      break;
    case Qt::Key_K:
      PostWindowMessage(this, msg::kSetKey);
      break;
    case Qt::Key_Delete:
      m_pPaths->DeleteSelectedKey();
      break;
    case Qt::Key_O:
      // Ctrl+O opens a file, while a plain O goes to the base handler like any key not listed
      // here.
      if (e->modifiers() & Qt::ControlModifier) {
        PostWindowMessage(this, msg::kOpenFile);
        break;
      }
      QWidget::keyPressEvent(e);
      return;
    default:
      QWidget::keyPressEvent(e);
      return;
  }
  // Only the keys handled above are accepted. Every other key has already been passed to the base
  // class.
  e->accept();
}

void CDevuvOvezazDlg::Layout() {
  const int w = width();
  const int h = height();
  // The bars are inset by one pixel so the border that paintEvent draws stays visible.
  m_pCaption->setGeometry(1, 1, w - 2, kCaptionHeight);
  m_pBottom->setGeometry(1, h - kControlHeight - 1, w - 2, kControlHeight);
  // The picture takes the strips of the bars the full screen has hidden
  // (the video surface is a window of its own: a bar cannot lie over it).
  const int top = m_pCaption->isHidden() ? 0 : kCaptionHeight;
  const int bottom = m_pBottom->isHidden() ? h : h - kControlHeight;
  m_pVideo->setGeometry(0, top, w, bottom - top);
  if (m_pFloat->isVisible()) PlaceFloatPanel();
}

void CDevuvOvezazDlg::resizeEvent(QResizeEvent*) { Layout(); }

void CDevuvOvezazDlg::moveEvent(QMoveEvent*) {
  if (m_pFloat->isVisible()) PlaceFloatPanel();
}

void CDevuvOvezazDlg::changeEvent(QEvent* e) {
  // A minimised window takes its panel along.
  if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) HideFloatPanel();
  QWidget::changeEvent(e);
}

// The title is stored so ApplyLanguage can rebuild it with the product name in the new language:
// "clip.mp4 - " followed by the product name, or the product name alone when the title is empty.
void CDevuvOvezazDlg::SetTitle(const QString& title) {
  m_strTitle = title;
  m_pCaption->SetTitle(title);
  const QString product = ui::LoadUiString(ui::kStrProductName);
  setWindowTitle(title.isEmpty() ? product : title + QStringLiteral(" - ") + product);
}

// Every text shown is read again: the window's own, each bar's, the panel's and the menu's.
void CDevuvOvezazDlg::ApplyLanguage() {
  setAccessibleName(ui::LoadUiString(ui::kStrProductName));
  SetTitle(m_strTitle);
  m_pCaption->ApplyLanguage();
  m_pBottom->ApplyLanguage();
  m_pFloat->ApplyLanguage();
  BuildMenu();
  update();
}

// The menu is created once and refilled on each call. Each action carries its command in its data,
// and triggering it posts kCommand for OnCommand.
void CDevuvOvezazDlg::BuildMenu() {
  if (!m_pMenu) {
    CMyMenu* menu = CMyMenu::NewWithPlayerPictures(this);
    menu->setObjectName(QStringLiteral("pictureMenu"));
    connect(menu, &QMenu::triggered, this,
            [this](QAction* action) { PostWindowMessage(this, msg::kCommand, action->data().toUInt()); });
    m_pMenu = menu;
  }
  m_pMenu->clear();
  // Only the items that act, in the interface language.
  const std::pair<int, uint32_t> items[] = {
      {ui::kStrOpenFile, msg::kCmdOpenFile}, {ui::kStrExit, msg::kCmdExit}, {ui::kStrLanguage, msg::kCmdLanguage}};
  for (const auto& [text, command] : items) m_pMenu->addAction(ui::LoadUiString(text))->setData(command);
}

void CDevuvOvezazDlg::OpenLanguageDialog() {
  CDlgSetLanguage dialog(this);
  // A restart in the other language opens the same file again.
  dialog.SetRestartArguments(m_strCurFile.isEmpty() ? QStringList() : QStringList{QStringLiteral("--"), m_strCurFile});
  dialog.adjustSize();
  dialog.move(geometry().center() - dialog.rect().center());
  dialog.exec();
}

// No edges are reported in full screen. In a 1024-wide window, x = 1020 is at or past 1019 and
// gives RightEdge.
Qt::Edges CDevuvOvezazDlg::ResizeEdgesAt(QPoint p) const {
  if (m_bMaximised) return {};
  Qt::Edges edges;
  if (p.x() < kResizeBorder) edges |= Qt::LeftEdge;
  if (p.x() >= width() - kResizeBorder) edges |= Qt::RightEdge;
  if (p.y() < kResizeBorder) edges |= Qt::TopEdge;
  if (p.y() >= height() - kResizeBorder) edges |= Qt::BottomEdge;
  return edges;
}

void CDevuvOvezazDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, QColor(0x20, 0x20, 0x20));
  gradient.setColorAt(1, QColor(0x09, 0x09, 0x09));
  painter.fillRect(rect(), gradient);
  painter.setPen(ui::kLookBorder);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  // The hint shows only while the video area is hidden, which means no file is shown.
  if (!m_pVideo->isVisible()) {
    // Nothing open yet: say how to open something.
    painter.setPen(ui::kLookText);
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    painter.drawText(m_pVideo->geometry().adjusted(40, 0, -40, 0), Qt::AlignCenter | Qt::TextWordWrap,
                     ui::LoadUiString(ui::kStrOpenHint));
  }
  m_player.Redraw();
}

void CDevuvOvezazDlg::contextMenuEvent(QContextMenuEvent* e) {
  // A right click anywhere in the window (the bars pass theirs on), with or
  // without a file; the video surface sends its own.
  OnCommand(msg::kCmdPopupMenu);
  e->accept();
}

void CDevuvOvezazDlg::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    // A left press in the border starts a system resize. If the platform refuses it, the press is
    // treated like one anywhere else and hides the panel.
    const Qt::Edges edges = ResizeEdgesAt(e->position().toPoint());
    if (edges && windowHandle() && windowHandle()->startSystemResize(edges)) return;
  }
  SendWindowMessage(this, msg::kLeftButtonDown);
  QWidget::mousePressEvent(e);
}

void CDevuvOvezazDlg::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  const Qt::Edges edges = ResizeEdgesAt(p);
  if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)) {
    setCursor(Qt::SizeFDiagCursor);
  } else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge)) {
    setCursor(Qt::SizeBDiagCursor);
  } else if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
    setCursor(Qt::SizeHorCursor);
  } else if (edges) {
    setCursor(Qt::SizeVerCursor);
  } else {
    unsetCursor();
  }
  if (m_bMaximised) RevealBarsAt(p);
  // The panel is offered only in the strip below a visible caption, never for a photo or while the
  // converter runs. Any other move posts kPanelLeave, which starts the hide countdown when the
  // panel is up.
  if (p.y() >= kCaptionHeight && p.y() < kPanelStripEnd && m_pCaption->isVisible() && !m_bConverterOpen &&
      !m_pFloat->isVisible() && !m_bImage) {
    PostWindowMessage(this, msg::kShowPanel);
  } else {
    PostWindowMessage(this, msg::kPanelLeave);
  }
  QWidget::mouseMoveEvent(e);
}

void CDevuvOvezazDlg::dragEnterEvent(QDragEnterEvent* e) {
  // Drags are accepted only when they carry local files.
  if (!LocalFilesOf(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void CDevuvOvezazDlg::dropEvent(QDropEvent* e) {
  const QStringList files = LocalFilesOf(e->mimeData());
  if (files.isEmpty()) return;
  e->acceptProposedAction();
  DropFiles(files);
}

void CDevuvOvezazDlg::closeEvent(QCloseEvent* e) {
  // Setting the cancel flag lets a WaitForProbe in progress return, and clearing the reopen flag
  // keeps that return from opening the file again.
  m_bProbeCancelled = true;
  m_bReopenAfterProbe = false;
  m_timeTimer.stop();
  m_barsTimer.stop();
  m_panelTimer.stop();
  m_imageTimer.stop();
  m_pFloat->hide();
  m_player.Close();
  QWidget::closeEvent(e);
}

}  // namespace kuvo
