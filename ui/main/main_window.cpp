#include "ui/main/main_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTimerEvent>
#include <QWindow>

#include <cmath>

#include "app/output_folder.h"
#include "calibration/input_check.h"
#include "calibration/picture_limits.h"
#include "calibration/spherical_metadata.h"
#include "ui/bars/video_control.h"
#include "ui/kit/input_messages.h"
#include "ui/kit/message_box.h"
#include "ui/kit/strings.h"
#include "ui/kit/time_text.h"

namespace kuvo {

namespace {
constexpr int kMinWidth = 1024;
constexpr int kMinHeight = 597;
constexpr int kCaptionHeight = 30;
constexpr int kBarsHeight = 85;  // caption strip and control strip together
constexpr int kTimeDisplayMs = 500;
constexpr int kImageRedrawMs = 25;
constexpr int kWheelNotch = 120;
}  // namespace

CDevuvOvezazDlg::CDevuvOvezazDlg(QWidget* parent) : QWidget(parent) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Kuvo Player"));
  setMinimumSize(kMinWidth, kMinHeight);
  resize(kMinWidth, kMinHeight);
  setAcceptDrops(true);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);

  m_pVideo = new CVideoControl(this);
  m_player.SetVideoWindow(m_pVideo);
  m_player.SetEventSink(&CDevuvOvezazDlg::EventSink);
  m_pVideo->hide();
  m_strTotalTime = QString::fromStdString(ui::FormatClock(0));
  Layout();
  m_strOutputFolder = app::LoadOutputFolder();
}

CDevuvOvezazDlg::~CDevuvOvezazDlg() {
  // The renderer draws into the video area: the player goes first.
  m_player.Close();
}

bool CDevuvOvezazDlg::IsImagePath(const QString& path) { return IsStillImagePath(path.toUtf8().constData()); }

void CDevuvOvezazDlg::EventSink(CVlcPlayer* player, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  IVideoWindow* video = player->VideoWindow();
  QObject* owner = video ? video->Owner() : nullptr;
  if (!owner) return;
  switch (code) {
    case PLAYER_END:
      PostWindowMessage(owner, msg::kPlayerEvent, PLAYER_END, 0x4FC);
      break;
    case PLAYER_PAUSED:
      PostWindowMessage(owner, msg::kPlayerEvent, PLAYER_PAUSED, 0);
      break;
    case PLAYER_PLAYING:
      PostWindowMessage(owner, msg::kPlayerEvent, PLAYER_PLAYING, lParam);
      break;
    case PLAYER_POSITION:
      PostWindowMessage(owner, msg::kPlayerPosition, 0, static_cast<intptr_t>(wParam));
      break;
    default:
      break;
  }
}

bool CDevuvOvezazDlg::event(QEvent* e) {
  if (const WindowMessage* m = AsWindowMessage(e)) {
    OnWindowMessage(*m);
    return true;
  }
  return QWidget::event(e);
}

void CDevuvOvezazDlg::OnWindowMessage(const WindowMessage& m) {
  const int state = m_player.nState;
  const bool playingOrPaused = state == kStatePlaying || state == kStatePaused;
  switch (m.msg()) {
    case msg::kPlayPause:
      PlayPauseReopen();
      break;
    case msg::kPlayerPosition: {
      std::lock_guard lock(m_seekLock);
      if (playingOrPaused && m.lParam() != 0 && !m_bSuspendPosition) m_nCurPos = static_cast<int>(m.lParam());
      break;
    }
    case msg::kVolume:
      if (!m_strCurFile.isEmpty()) m_player.SetVolume(static_cast<int>(m.lParam()));
      break;
    case msg::kSeek:
      if (!m_strCurFile.isEmpty()) {
        m_nCurPos = static_cast<int>(m.lParam());
        m_player.SetPosition(m_nCurPos);
      }
      break;
    case msg::kClose:
      close();
      break;
    case msg::kNextFrame:
      m_player.NextFrame();
      break;
    case msg::kMute:
      if (!m_strCurFile.isEmpty()) m_player.SetMute(m.wParam() != 0);
      break;
    case msg::kToggleMaximised:
      ToggleMaximised();
      break;
    case msg::kPlayerEvent:
      OnPlayerEvent(m.wParam(), m.lParam());
      break;
    case msg::kFrameDrawn:
      if (playingOrPaused) {
        m_player.Refresh();
        ++m_nViewSteps;
      }
      break;
    case msg::kDrag: {
      const auto* v = reinterpret_cast<const float*>(m.lParam());
      m_player.SetDrag(v[0], v[1]);
      break;
    }
    case msg::kFling: {
      const auto* v = reinterpret_cast<const float*>(m.lParam());
      m_player.SetFling(v[0], v[1]);
      break;
    }
    case msg::kWheel:
      m_player.SetZoom(static_cast<int>(m.lParam()));
      break;
    case msg::kViewMode:
      m_player.SetViewMode(static_cast<int>(m.lParam()));
      break;
    case msg::kDropFiles:
      DropFiles(m_pVideo->TakeDroppedFiles());
      break;
    case msg::kScreenshotSaved:
    case msg::kRecordSaved:
      // Screenshots and screen recordings are taken by the floating panel's
      // commands, which arrive with the panel.
      break;
    default:
      break;
  }
}

void CDevuvOvezazDlg::OnPlayerEvent(uintptr_t code, intptr_t lParam) {
  switch (code) {
    case PLAYER_END: {
      {
        std::lock_guard lock(m_seekLock);
        m_bSuspendPosition = true;
        m_nCurPos = 0;
      }
      m_player.Stop();
      m_timeTimer.stop();
      if (m_bImage) m_imageTimer.stop();
      m_llShownTime = 0;
      m_pVideo->hide();
      SetTitle(QString());
      m_strTotalTime = QString::fromStdString(ui::FormatClock(0));
      update();
      break;
    }
    case PLAYER_PLAYING: {
      {
        std::lock_guard lock(m_seekLock);
        m_bSuspendPosition = false;
      }
      if (lParam > 0) {
        m_strTotalTime = QString::fromStdString(ui::FormatClock(static_cast<int64_t>(lParam)));
        update();
      }
      break;
    }
    default:
      break;
  }
}

void CDevuvOvezazDlg::StopRequest() { SendWindowMessage(this, msg::kPlayerEvent, PLAYER_END, msg::kStopRequestParam); }

void CDevuvOvezazDlg::OpenFile(const QString& path) { DropFiles(QStringList{path}); }

void CDevuvOvezazDlg::DropFiles(const QStringList& files) {
  if (files.isEmpty()) return;
  // A drop replaces whatever plays: stopped first, so that the play request
  // that follows opens the new file instead of pausing the old one.
  StopRequest();
  m_strCurFile.clear();
  if (m_bImage) m_imageTimer.stop();
  m_bImage = false;
  m_strCurFile = files.first();
  m_bImage = IsImagePath(m_strCurFile);
  PostWindowMessage(this, msg::kPlayPause);
}

void CDevuvOvezazDlg::PlayPauseReopen() {
  if (m_strCurFile.isEmpty()) return;
  switch (m_player.nState.load()) {
    case kStatePlaying:
      m_player.Pause();
      break;
    case kStatePaused:
      m_player.Play();
      break;
    case kStateNothing:
    case kStateStopped:
      m_bRejected = false;
      m_bImage = IsImagePath(m_strCurFile);
      OpenCurrentFile();
      break;
    default:
      break;
  }
}

void CDevuvOvezazDlg::OpenCurrentFile() {
  const QString name = QFileInfo(m_strCurFile).fileName();
  if (!m_player.PlaybackReady()) {
    ui::UiMessageBox(this, QString::fromStdString(m_player.BindingProblems().Describe()));
    return;
  }
  const std::string path = m_strCurFile.toStdString();
  // A file that cannot be read at all is named with the reason; only one
  // that was read can be "not captured by a qualified camera".
  int error = 0;
  const InputProblem problem = CheckInputFile(path.c_str(), &error);
  const bool refused = problem != InputProblem::kNone || m_player.ProbeFile(m_bImage, path) != 0;
  if (refused) {
    // Stopped at once rather than by a posted request: the stop clears the
    // title, and the refused file's name has to stay.
    if (m_player.nState != kStateNothing) StopRequest();
    SetTitle(name);
    m_bRejected = true;
    QString text = ui::LoadUiString(ui::kStrNotQualified);
    if (problem != InputProblem::kNone) {
      text = ui::InputProblemText(problem, m_strCurFile, error);
    } else if (!PictureSizeAllowed(m_player.nWidth, m_player.nHeight) && m_player.nWidth > 0) {
      text = ui::LoadUiString(ui::kStrPictureTooLarge);
    }
    ui::UiMessageBox(this, text);
    return;
  }
  if (!m_player.Open(path, m_bImage)) {
    ui::UiMessageBox(this, ui::LoadUiString(ui::kStrOpenGlRequired));
    return;
  }
  if (m_bImage) {
    m_imageTimer.start(kImageRedrawMs, this);
  } else {
    m_player.Play();
    m_player.SetEventSink(&CDevuvOvezazDlg::EventSink);
    m_timeTimer.start(kTimeDisplayMs, this);
  }
  m_pVideo->show();
  SetTitle(name);
}

void CDevuvOvezazDlg::timerEvent(QTimerEvent* e) {
  if (e->timerId() == m_timeTimer.timerId()) {
    m_llShownTime = m_player.GetTime();
    update(0, height() - (kBarsHeight - kCaptionHeight), width(), kBarsHeight - kCaptionHeight);
  } else if (e->timerId() == m_imageTimer.timerId()) {
    m_player.Refresh();
  } else {
    QWidget::timerEvent(e);
  }
}

void CDevuvOvezazDlg::ToggleMaximised() {
  if (m_bMaximised) {
    showNormal();
    m_bMaximised = false;
  } else {
    showFullScreen();
    m_bMaximised = true;
  }
  Layout();
  m_pVideo->TakeFocus();
}

void CDevuvOvezazDlg::TurnByKey(float yawDegrees, float pitchDegrees) {
  // A drag of d turns the view by d x 60 / half diagonal degrees.
  QWindow* surface = m_pVideo->Surface();
  const float diagonal = static_cast<float>(std::hypot(surface->width(), surface->height()));
  const float perDegree = diagonal * 0.5f / 60.0f;
  m_player.SetDrag(yawDegrees * perDegree, pitchDegrees * perDegree);
}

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
      if (m_bMaximised) PostWindowMessage(this, msg::kToggleMaximised);
      break;
    case Qt::Key_Period:
      PostWindowMessage(this, msg::kNextFrame);
      break;
    default:
      QWidget::keyPressEvent(e);
      return;
  }
  e->accept();
}

void CDevuvOvezazDlg::Layout() {
  const int w = width();
  const int h = height();
  if (m_bMaximised) {
    m_pVideo->setGeometry(0, 0, w, h);
  } else {
    m_pVideo->setGeometry(0, kCaptionHeight, w, h - kBarsHeight);
  }
}

void CDevuvOvezazDlg::resizeEvent(QResizeEvent*) { Layout(); }

void CDevuvOvezazDlg::SetTitle(const QString& title) {
  m_strTitle = title;
  update(0, 0, width(), kCaptionHeight);
}

void CDevuvOvezazDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, QColor(0x20, 0x20, 0x20));
  gradient.setColorAt(1, QColor(0x09, 0x09, 0x09));
  painter.fillRect(rect(), gradient);
  painter.setPen(Qt::white);
  painter.drawText(QRect(8, 0, width() - 16, kCaptionHeight), Qt::AlignVCenter | Qt::AlignLeft, m_strTitle);
  const QString times = QString::fromStdString(ui::FormatClock(m_llShownTime)) + QStringLiteral(" / ") + m_strTotalTime;
  painter.drawText(QRect(8, height() - (kBarsHeight - kCaptionHeight), width() - 16, kBarsHeight - kCaptionHeight),
                   Qt::AlignVCenter | Qt::AlignLeft, times);
  m_player.Redraw();
}

void CDevuvOvezazDlg::mousePressEvent(QMouseEvent* e) {
  SendWindowMessage(this, msg::kLeftButtonDown);
  QWidget::mousePressEvent(e);
}

void CDevuvOvezazDlg::dragEnterEvent(QDragEnterEvent* e) {
  if (!LocalFilesOf(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void CDevuvOvezazDlg::dropEvent(QDropEvent* e) {
  const QStringList files = LocalFilesOf(e->mimeData());
  if (files.isEmpty()) return;
  e->acceptProposedAction();
  DropFiles(files);
}

void CDevuvOvezazDlg::closeEvent(QCloseEvent* e) {
  m_timeTimer.stop();
  m_imageTimer.stop();
  m_player.Close();
  QWidget::closeEvent(e);
}

}  // namespace kuvo
