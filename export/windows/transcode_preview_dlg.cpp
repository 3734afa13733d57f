/*
 * Implements the converter's trim preview around its own player, a video area, play and stop
 * buttons, a hidden position slider and a two-thumb range slider. Positions and bounds are
 * percents 0–100 of the media length. Button clicks, slider changes and player callbacks are
 * mostly posted as window messages that come back through OnWindowMessage. Load resets the state
 * and posts a play. The first PLAYER_PLAYING plus a PLAYER_SHOWING for the current media then
 * pause on the first picture. While playing, a 250 ms timer moves the range marker, and reaching
 * the upper bound pauses and rewinds to the lower one.
 */
#include "export/windows/transcode_preview_dlg.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSlider>
#include <QTimerEvent>

#include <algorithm>
#include <initializer_list>

#include "export/windows/dialog_frame.h"
#include "ui/bars/player_messages.h"
#include "ui/bars/video_control.h"
#include "ui/kit/button_ex.h"
#include "ui/kit/kit_messages.h"
#include "ui/kit/message_box.h"
#include "ui/kit/range_slider.h"
#include "ui/kit/strings.h"
#include "ui/kit/time_text.h"

namespace kuvo {

namespace {
constexpr int kPositionTickMs = 250;
constexpr int kImageRedrawMs = 20;
constexpr int kRangeSliderId = 1101;
constexpr int kThumbSize = 13;
constexpr int kBarHeight = 36;
}  // namespace

CTranscodePreviewDlg::CTranscodePreviewDlg(QWidget* parent) : WindowMessageReceiver(parent) {
  setObjectName(QStringLiteral("preview"));
  m_pVideo = new CVideoControl(this);
  m_pVideo->setObjectName(QStringLiteral("1098"));
  m_pVideo->setAccessibleName(ui::LoadUiString(ui::kStrVideoArea));
  m_player.SetVideoWindow(m_pVideo);
  m_player.SetEventSink(&PostPlayerEventToOwner);

  m_pPlay = MakePictureButton(this, 1033, png::kPlay, ui::kStrPlay);
  m_pStop = MakePictureButton(this, 1048, png::kStop, ui::kStrStop);
  connect(m_pPlay, &QAbstractButton::clicked, this, [this] {
    // The seek is posted before the toggle, so a range played to its end (position at or past the
    // upper bound) starts again from the lower bound. With no file loaded no seek is posted.
    if (!m_strPath.isEmpty() && m_nUpper <= m_nCurPos) PostWindowMessage(this, msg::kSeek, 0, m_nLower);
    PostWindowMessage(this, msg::kPlayPause);
  });
  connect(m_pStop, &QAbstractButton::clicked, this, &CTranscodePreviewDlg::RequestStop);

  m_pPosition = new QSlider(Qt::Horizontal, this);
  m_pPosition->setObjectName(QStringLiteral("1043"));
  m_pPosition->setAccessibleName(ui::LoadUiString(ui::kStrPlaybackPosition));
  // Same 0–100 percent scale as the range slider.
  m_pPosition->setRange(0, 100);
  connect(m_pPosition, &QSlider::sliderReleased, this, [this] {
    const int position = m_pPosition->value();
    // A release at exactly 100 posts no seek; any other value seeks to that percent.
    if (position != 100) PostWindowMessage(this, msg::kSeek, 0, position);
  });
  // Kept hidden; every handled branch of PlayPause hides it again and shows the range slider.
  m_pPosition->hide();

  m_pRange = new CRangeSlider(this, kRangeSliderId);
  m_pRange->setObjectName(QString::number(kRangeSliderId));
  m_pRange->setAccessibleName(ui::LoadUiString(ui::kStrTimeRange));
  m_pRange->SetEndNames(ui::LoadUiString(ui::kStrRangeStart), ui::LoadUiString(ui::kStrRangeEnd));
  m_pRange->SetThumbSize(kThumbSize);
  m_pRange->SetMinMax(0, 100);
  // The whole media is selected until a thumb is moved.
  m_pRange->SetRange(0, 100);

  m_pStartText = MakeLabel(this, 1099, 0);
  m_pStartText->setAccessibleName(ui::LoadUiString(ui::kStrStartTime));
  m_pEndText = MakeLabel(this, 1100, 0);
  m_pEndText->setAccessibleName(ui::LoadUiString(ui::kStrEndTime));
  m_pStartText->setText(QString::fromStdString(ui::FormatClockTenths(0)));
  m_pEndText->setText(QString::fromStdString(ui::FormatClockTenths(0)));
  m_pStartText->setAlignment(Qt::AlignCenter);
  m_pEndText->setAlignment(Qt::AlignCenter);
  Layout();
}

CTranscodePreviewDlg::~CTranscodePreviewDlg() {
  // Both timers stop first, so no tick reaches the player while it closes.
  m_positionTimer.stop();
  m_imageTimer.stop();
  // The renderer draws into the video area: the player goes first.
  m_player.Close();
}

void CTranscodePreviewDlg::Layout() {
  const int w = width();
  const int h = height();
  // With h = 480 the video gets 480 - 36 - 4 = 440 pixels and the bar starts at y = 444. The max
  // keeps the height at 0 for windows shorter than 40.
  const int videoHeight = std::max(0, h - kBarHeight - 4);
  m_pVideo->setGeometry(0, 0, w, videoHeight);
  const int y = videoHeight + 4;
  m_pPlay->move(0, y);
  m_pStop->move(40, y + (m_pPlay->height() - m_pStop->height()) / 2);
  m_pStartText->setGeometry(76, y, 76, kBarHeight);
  // The slider starts at x = 156 and leaves 82 pixels on the right for the end time. With w = 720
  // it is 482 wide, never less than 40, and it sits (36 - 20) / 2 = 8 pixels down in the bar.
  m_pRange->setGeometry(156, y + (kBarHeight - 20) / 2, std::max(40, w - 156 - 82), 20);
  // The position slider takes the same rectangle as the range slider.
  m_pPosition->setGeometry(m_pRange->geometry());
  m_pEndText->setGeometry(w - 80, y, 80, kBarHeight);
}

void CTranscodePreviewDlg::resizeEvent(QResizeEvent*) { Layout(); }

void CTranscodePreviewDlg::paintEvent(QPaintEvent*) {
  // The GL surface keeps whatever covered it until drawn again; a paused
  // video is drawn at the engine's next showing of its picture.
  const int state = m_player.State();
  if (state == kStatePlaying || state == kStatePaused) m_player.Redraw();
}

QString CTranscodePreviewDlg::StartText() const { return m_pStartText->text(); }
QString CTranscodePreviewDlg::EndText() const { return m_pEndText->text(); }

QString CTranscodePreviewDlg::ClockOf(uint32_t percent) const {
  // Converts a percent of m_nLength for the time formatter. For example, 25 percent of 90000 gives
  // 90000 * 25 / 100 = 22500.
  return QString::fromStdString(ui::FormatClockTenths(m_nLength * static_cast<int64_t>(percent) / 100));
}

void CTranscodePreviewDlg::Load(const QString& path, bool image) {
  m_bImage = image;
  // A file already loaded gets an end event posted ahead of the play posted below.
  if (!m_strPath.isEmpty()) PostWindowMessage(this, msg::kPlayerEvent, PLAYER_END, 0);
  m_strPath = path;
  // These three flags re-arm the first-picture handshake for the new file.
  m_bFirstPlay = true;
  m_bStarted = m_bShowing = false;
  m_nLower = 0;
  m_nUpper = 100;
  // The length stays unknown until PLAYER_PLAYING reports it.
  m_nLength = kUnknownLength;
  m_pStartText->setText(QString::fromStdString(ui::FormatClockTenths(0)));
  m_nCurPos = 0;
  m_pRange->SetRange(0, 100);
  m_pRange->SetMarker(0);
  // A photo has no range: the slider and its times recede together.
  for (QWidget* w : std::initializer_list<QWidget*>{m_pRange, m_pStartText, m_pEndText}) w->setEnabled(!image);
  if (image) m_pEndText->setText(QString::fromStdString(ui::FormatClockTenths(0)));
  // This posted play reaches PlayPause in the nothing or stopped state, which opens the file.
  PostWindowMessage(this, msg::kPlayPause);
}

void CTranscodePreviewDlg::RequestStop() { PostWindowMessage(this, msg::kPlayerEvent, PLAYER_END, 0); }

void CTranscodePreviewDlg::PauseIfPlaying() {
  // Paused, stopped or unopened players are left as they are.
  if (m_player.State() == kStatePlaying) PlayPause();
}

void CTranscodePreviewDlg::RangeChangedInTime() {
  // Without a parent widget, no notice is sent.
  if (QWidget* owner = parentWidget()) PostWindowMessage(owner, msg::kTrimRangeChanged);
}

bool CTranscodePreviewDlg::OnWindowMessage(const WindowMessage& m) {
  const int state = m_player.State();
  // The state is read once, before any handler below changes it.
  const bool playingOrPaused = state == kStatePlaying || state == kStatePaused;
  switch (m.msg()) {
    case msg::kPlayPause:
      PlayPause();
      break;
    case msg::kPlayerPosition:
      // A position of 0, or any position while neither playing nor paused, is dropped.
      if (playingOrPaused && m.lParam() != 0) OnPosition(static_cast<int>(m.lParam()));
      break;
    case msg::kSeek:
      Seek(static_cast<int>(m.lParam()));
      break;
    case msg::kPlayerEvent:
      OnPlayerEvent(m.wParam(), m.lParam());
      break;
    case msg::kRangeSliderChanged:
      OnRangeChanged(m.lParam());
      break;
    case msg::kFrameDrawn:
      if (playingOrPaused) m_player.Refresh();
      break;
    case msg::kDrag:
    case msg::kFling:
    case msg::kWheel:
      ApplyViewGesture(m_player, m);
      break;
    default:
      break;
  }
  // Every message counts as handled, including the ones no case matches.
  return true;
}

void CTranscodePreviewDlg::PlayPause() {
  // With no path loaded, play and pause do nothing.
  if (m_strPath.isEmpty()) return;
  switch (m_player.State()) {
    case kStatePlaying:
      m_player.Pause();
      // After a pause the range slider is enabled again, but only for a video.
      m_pRange->setEnabled(!m_bImage);
      break;
    case kStatePaused:
      m_player.Play();
      break;
    case kStateNothing:
    case kStateStopped: {
      const std::string path = m_strPath.toStdString();
      // Checks run in order: engine binding, file probe, then open. Each failure shows its own box
      // and returns before the sliders are touched.
      if (!m_player.PlaybackReady()) {
        ui::UiMessageBox(this, QString::fromStdString(m_player.BindingProblems().Describe()));
        return;
      }
      if (m_player.ProbeFile(m_bImage, path) != 0) {
        ui::UiMessageBox(this, ui::LoadUiString(ui::kStrNotQualified));
        return;
      }
      if (!m_player.Open(path, m_bImage)) {
        ui::UiMessageBox(this, ui::LoadUiString(ui::kStrOpenGlRequired));
        return;
      }
      // A photo is not played. The 20 ms timer refreshes its picture and the play button is
      // disabled.
      if (m_bImage) {
        m_imageTimer.start(kImageRedrawMs, this);
        m_pPlay->setEnabled(false);
      } else {
        m_player.Play();
      }
      break;
    }
    // Other states return without swapping the sliders.
    default:
      return;
  }
  m_pPosition->hide();
  m_pRange->show();
}

void CTranscodePreviewDlg::ShowPlayFace(bool playing) {
  m_pPlay->SetImages(playing ? png::kPause : png::kPlay);
  m_pPlay->SetTooltipText(ui::LoadUiString(playing ? ui::kStrPause : ui::kStrPlay));
}

void CTranscodePreviewDlg::OnPlayerEvent(uintptr_t code, intptr_t lParam) {
  switch (code) {
    case PLAYER_PLAYING:
      // The position timer restarts on every PLAYER_PLAYING, not only on the first one.
      m_positionTimer.start(kPositionTickMs, this);
      ShowPlayFace(true);
      // Runs once per load, or once per replay after a natural end.
      if (m_bFirstPlay && !m_bStarted) {
        m_bStarted = true;
        m_pPlay->setEnabled(true);
        if (lParam > 0) {
          // Load resets the length to kUnknownLength, so a new file normally notifies the owner.
          // After a natural end the replay reports the same length, known is true, and no notice
          // is sent.
          const bool known = m_nLength == lParam;
          m_nLength = lParam;
          m_nUpper = 100;
          m_pEndText->setText(QString::fromStdString(ui::FormatClockTenths(m_nLength)));
          if (!known) RangeChangedInTime();
        }
        // This pauses only if a picture is already showing; otherwise PLAYER_SHOWING finishes the
        // handshake.
        StandOnFirstPicture();
      }
      break;
    case PLAYER_SHOWING:
      // A picture of a video closed since does not count.
      if (static_cast<uint32_t>(lParam) != m_player.MediaNumber()) break;
      m_bShowing = true;
      StandOnFirstPicture();
      break;
    case PLAYER_PAUSED:
      ShowPlayFace(false);
      break;
    case PLAYER_END:
      m_player.Stop();
      m_nCurPos = 0;
      m_positionTimer.stop();
      m_imageTimer.stop();
      ShowPlayFace(false);
      // A natural end re-arms the handshake and posts a play that reopens the media, then a seek
      // to the lower bound. The replay then pauses on its first picture.
      if (lParam == msg::kNaturalEndParam) {
        // The end of the media: ready again at the lower bound.
        m_bFirstPlay = true;
        m_bStarted = m_bShowing = false;
        PostWindowMessage(this, msg::kPlayPause);
        PostWindowMessage(this, msg::kSeek, 0, m_nLower);
      }
      break;
    default:
      break;
  }
}

void CTranscodePreviewDlg::StandOnFirstPicture() {
  // All three conditions must hold: still first play, engine started, picture showing.
  if (!m_bFirstPlay || !m_bStarted || !m_bShowing) return;
  m_bFirstPlay = false;
  // The flag clears even when the player is not playing, so the pause is attempted only once.
  if (m_player.State() == kStatePlaying) PostWindowMessage(this, msg::kPlayPause);
}

void CTranscodePreviewDlg::OnPosition(int percent) {
  m_nCurPos = static_cast<uint32_t>(percent);
  // With a range of 20..60, a reported position of 60 pauses playback and seeks to 20.
  if (m_nCurPos >= m_nUpper) {
    // The end of the range: pause there and rewind to its start.
    if (m_player.State() == kStatePlaying) PostWindowMessage(this, msg::kPlayPause);
    PostWindowMessage(this, msg::kSeek, 0, m_nLower);
  }
}

void CTranscodePreviewDlg::Seek(int percent) {
  if (m_player.State() == kStateNothing) return;
  // Out-of-range requests are clamped, so 130 seeks to 100.
  m_nCurPos = static_cast<uint32_t>(std::clamp(percent, 0, 100));
  m_player.SetPosition(static_cast<int>(m_nCurPos));
  // The marker stays inside the range. With the player at 10 and a range of 20..60, it is drawn at
  // 20.
  m_pRange->SetMarker(static_cast<int>(std::clamp(m_nCurPos, m_nLower, m_nUpper)));
}

void CTranscodePreviewDlg::OnRangeChanged(intptr_t what) {
  // Moving either thumb pauses playback; a click on the track seeks without pausing.
  if (m_player.State() == kStatePlaying && what != msg::kRangeClicked) PostWindowMessage(this, msg::kPlayPause);
  switch (what) {
    case msg::kRangeLowerChanged:
      m_nLower = static_cast<uint32_t>(m_pRange->GetLower());
      PostWindowMessage(this, msg::kSeek, 0, m_nLower);
      m_pStartText->setText(ClockOf(m_nLower));
      RangeChangedInTime();
      break;
    case msg::kRangeUpperChanged:
      m_nUpper = static_cast<uint32_t>(m_pRange->GetUpper());
      // Moving the upper thumb seeks to the new end, so the frame there is shown.
      PostWindowMessage(this, msg::kSeek, 0, m_nUpper);
      m_pEndText->setText(ClockOf(m_nUpper));
      RangeChangedInTime();
      break;
    case msg::kRangeClicked:
      PostWindowMessage(this, msg::kSeek, 0, m_pRange->GetClicked());
      break;
    default:
      break;
  }
}

void CTranscodePreviewDlg::timerEvent(QTimerEvent* e) {
  if (e->timerId() == m_positionTimer.timerId()) {
    const int64_t length = m_player.GetLength();
    // The percent comes from time over length; 30000 of 120000 gives 25, and an unknown length of
    // 0 gives 0.
    const int position = length > 0 ? static_cast<int>(m_player.GetTime() * 100 / length) : 0;
    // While the user drags the position slider, the timer does not overwrite its value.
    if (!m_pPosition->isSliderDown()) m_pPosition->setValue(position);
    m_pRange->SetMarker(std::clamp(position, static_cast<int>(m_nLower), static_cast<int>(m_nUpper)));
  } else if (e->timerId() == m_imageTimer.timerId()) {
    m_player.Refresh();
  } else {
    // Timers other than these two go to the base class.
    QWidget::timerEvent(e);
  }
}

}  // namespace kuvo
