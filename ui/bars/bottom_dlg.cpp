/*
 * Implements the player's bottom control bar. The constructor creates the buttons, sliders and
 * time labels as children named by their control ids and wires each button to a message posted to
 * the parent window. The bar keeps only display state (pause symbol, mute, recording, photo).
 * Slider moves come back as scroll messages in OnWindowMessage and are turned into seek or volume
 * messages. Keys are intercepted both by an event filter on the two sliders and in keyPressEvent,
 * which share HandleKey. Layout uses fixed pixel positions recomputed on resize, with Open and
 * Convert anchored to the right edge.
 */
#include "ui/bars/bottom_dlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include "platform/messages.h"
#include "ui/kit/button_ex.h"
#include "ui/kit/fonts.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/kit_messages.h"
#include "ui/kit/png_ids.h"
#include "ui/kit/slider_ctrl_ex.h"
#include "ui/kit/slider_volume.h"
#include "ui/kit/strings.h"
#include "ui/kit/time_text.h"

namespace kuvo {

namespace {
constexpr int kSeekEnd = 100;  // a seek to the very end is not made
constexpr uintptr_t kVolumeSliderParam = 1021;
constexpr uintptr_t kSeekSliderParam = 1020;

CButtonEx* MakeButton(QWidget* parent, int id, const png::ButtonImages& images, int size) {
  auto* b = new CButtonEx(parent);
  // The control id becomes the object name, so widgets can be looked up by id.
  b->setObjectName(QString::number(id));
  b->SetImages(images);
  b->resize(size, size);
  return b;
}

QLabel* MakeTimeLabel(QWidget* parent, int id) {
  auto* label = new QLabel(QString::fromStdString(ui::FormatClock(0)), parent);
  label->setObjectName(QString::number(id));
  label->setFont(ui::KitFont(ui::KitFace::kFixedsys, 14));
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, ui::kLookText);
  label->setPalette(p);
  label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  return label;
}
}  // namespace

CBOTTOMDLG::CBOTTOMDLG(QWidget* owner) : WindowMessageReceiver(owner) {
  setObjectName(QStringLiteral("controlBar"));
  m_pPlay = MakeButton(this, kIdPlay, png::kPlay, 36);
  m_pStop = MakeButton(this, kIdStop, png::kStop, 30);
  m_pMute = MakeButton(this, kIdMute, png::kSoundOn, 30);
  m_pOpen = MakeButton(this, kIdOpen, png::kOpen, 30);
  m_pConvert = MakeButton(this, kIdConvert, png::kConvert, 30);
  m_pSeek = new CSliderCtrlEx(this);
  m_pSeek->setObjectName(QString::number(kIdSeek));
  m_pSeek->setRange(0, kSeekEnd);
  m_pVolume = new CSliderVolume(this);
  m_pVolume->setObjectName(QString::number(kIdVolume));
  m_pVolume->SetSkin();
  m_pVolume->setRange(0, kVolumeMax);
  // The volume slider is skinned and given its 0..80 range before the starting position of 50 is
  // set.
  m_pVolume->SetPos(kVolumeStart);
  m_pCurrent = MakeTimeLabel(this, kIdCurrentTime);
  m_pTotal = MakeTimeLabel(this, kIdTotalTime);

  connect(m_pPlay, &QAbstractButton::clicked, this, [this] { Post(msg::kPlayPause); });
  connect(m_pStop, &QAbstractButton::clicked, this, [this] {
    // Stop posts a player-end event carrying the stop-request parameter, then asks for any
    // recording to stop.
    Post(msg::kPlayerEvent, msg::kPlayerEnd, msg::kStopRequestParam);
    Post(msg::kRecordStop);
  });
  connect(m_pMute, &QAbstractButton::clicked, this, [this] { ToggleMute(); });
  connect(m_pOpen, &QAbstractButton::clicked, this, [this] { Post(msg::kOpenFile); });
  connect(m_pConvert, &QAbstractButton::clicked, this, [this] { Post(msg::kOpenConverter); });
  // Only the two sliders are filtered, so HandleKey sees their keys before the slider does.
  for (QWidget* w : std::initializer_list<QWidget*>{m_pSeek, m_pVolume}) w->installEventFilter(this);
  setFocusPolicy(Qt::ClickFocus);
  // Tooltips depend on m_bPause and m_bMute, so they are set here and reloaded whenever either
  // flag changes.
  ApplyLanguage();
}

void CBOTTOMDLG::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  PostWindowMessage(parentWidget(), message, wParam, lParam);
}

void CBOTTOMDLG::ApplyLanguage() {
  // The tooltip names the action the button would take, which is Pause while the pause picture
  // shows.
  m_pPlay->SetTooltipText(ui::LoadUiString(m_bPause ? ui::kStrPause : ui::kStrPlay));
  m_pStop->SetTooltipText(ui::LoadUiString(ui::kStrStopPlayback));
  // While muted, the tooltip offers to turn sound back on.
  m_pMute->SetTooltipText(ui::LoadUiString(m_bMute ? ui::kStrSoundOn : ui::kStrMute));
  m_pOpen->SetTooltipText(ui::LoadUiString(ui::kStrOpenFile));
  m_pConvert->SetTooltipText(ui::LoadUiString(ui::kStrOpenConverter));
  m_pSeek->setAccessibleName(ui::LoadUiString(ui::kStrSeekPosition));
  m_pVolume->setAccessibleName(ui::LoadUiString(ui::kStrVolume));
  m_pCurrent->setAccessibleName(ui::LoadUiString(ui::kStrCurrentTime));
  m_pTotal->setAccessibleName(ui::LoadUiString(ui::kStrTotalTime));
}

void CBOTTOMDLG::SetPlaySymbol(bool bPause) {
  // An unchanged state returns early, so repeated calls do not reload the images.
  if (m_bPause == bPause) return;
  m_bPause = bPause;
  m_pPlay->SetImages(bPause ? png::kPause : png::kPlay);
  ApplyLanguage();
}

void CBOTTOMDLG::UpdateTimeDisplay(int position, int64_t milliseconds) {
  // The seek bar is skipped while it is being dragged so updates do not move the thumb under the
  // user. The time label still updates.
  if (!m_pSeek->IsDragging()) m_pSeek->SetPos(position);
  m_pCurrent->setText(QString::fromStdString(ui::FormatClock(milliseconds)));
}

void CBOTTOMDLG::SetTotalTime(const QString& text) { m_pTotal->setText(text); }

void CBOTTOMDLG::SetRecording(bool bRecording) {
  m_bRecording = bRecording;
  EnableTimedControls();
}

void CBOTTOMDLG::SetPhotoShown(bool bPhoto) {
  m_bPhoto = bPhoto;
  EnableTimedControls();
}

void CBOTTOMDLG::EnableTimedControls() {
  // Recording does not disable these controls; only a shown photo does.
  for (QWidget* w : std::initializer_list<QWidget*>{m_pPlay, m_pStop, m_pMute, m_pVolume}) w->setEnabled(!m_bPhoto);
  // Seeking needs both no photo and no recording.
  m_pSeek->setEnabled(!m_bPhoto && !m_bRecording);
}

void CBOTTOMDLG::ResetForNewFile() { UpdateTimeDisplay(0, 0); }

void CBOTTOMDLG::SetConvertEnabled(bool bEnabled) { m_pConvert->setEnabled(bEnabled); }

QString CBOTTOMDLG::CurrentTimeText() const { return m_pCurrent->text(); }
QString CBOTTOMDLG::TotalTimeText() const { return m_pTotal->text(); }
int CBOTTOMDLG::Volume() const { return m_pVolume->GetPos(); }

void CBOTTOMDLG::ToggleMute() {
  m_bMute = !m_bMute;
  m_pMute->SetImages(m_bMute ? png::kMuted : png::kSoundOn);
  ApplyLanguage();
  // wParam is 1 when muted and 0 when sound is on.
  Post(msg::kMute, m_bMute ? 1 : 0);
}

bool CBOTTOMDLG::OnWindowMessage(const WindowMessage& m) {
  if (m.msg() == msg::kSliderMark) {
    // Slider marks are forwarded as key marks with both parameters unchanged.
    Post(msg::kKeyMark, m.wParam(), m.lParam());
    return true;
  }
  if (m.msg() != msg::kHScroll) return false;
  // lParam carries the posting slider's address, which is only compared by identity below.
  const auto* slider = reinterpret_cast<const QObject*>(m.lParam());
  // The position the slider had when it posted.
  const int position = msg::ScrollPosition(m.wParam());
  if (slider == m_pSeek) {
    // Position kSeekEnd (100) posts no seek at all.
    if (position != kSeekEnd) Post(msg::kSeek, kSeekSliderParam, position);
  } else if (slider == m_pVolume) {
    Post(msg::kVolume, kVolumeSliderParam, position);
    // The volume slider is repainted so the new level shows.
    m_pVolume->update();
  }
  // Scroll messages from any other sender are still reported as handled.
  return true;
}

bool CBOTTOMDLG::HandleKey(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // These keys are swallowed: returning true keeps them from the slider and from default
      // dialog handling.
      return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
      if (!m_bPhoto) Post(msg::kNextFrame);
      // The frame step is posted but the key is not swallowed, so a focused slider still moves as
      // well.
      return false;
    default:
      return false;
  }
}

bool CBOTTOMDLG::eventFilter(QObject* watched, QEvent* e) {
  // Keys reach the bar before the focused slider handles them.
  if (e->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(e))) return true;
  return QWidget::eventFilter(watched, e);
}

void CBOTTOMDLG::keyPressEvent(QKeyEvent* e) {
  // A key a slider passed on was seen by the filter already.
  if (focusWidget() != this && focusWidget() != nullptr) {
    QWidget::keyPressEvent(e);
    return;
  }
  // Reached when the bar itself or nothing has focus; HandleKey applies the same rules as the
  // filter.
  if (HandleKey(e)) {
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void CBOTTOMDLG::resizeEvent(QResizeEvent*) {
  const int w = width();
  // The seek bar spans the full width less 8 px on each side.
  m_pSeek->setGeometry(8, 2, w - 16, 18);
  m_pPlay->move(12, 18);
  m_pStop->move(54, 21);
  m_pMute->move(94, 21);
  m_pVolume->setGeometry(126, 25, 96, 22);
  m_pCurrent->setGeometry(240, 21, 70, 30);
  m_pTotal->setGeometry(322, 21, 80, 30);
  // Open and Convert keep 80 and 40 px from the right edge at any width.
  m_pOpen->move(w - 80, 21);
  m_pConvert->move(w - 40, 21);
}

void CBOTTOMDLG::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ui::kLookBar);
  painter.setPen(ui::kLookDimText);
  painter.setFont(ui::KitFont(ui::KitFace::kFixedsys, 14));
  // Draws the "/" in the gap between the current-time label, which ends at 310, and the total-time
  // label, which starts at 322.
  painter.drawText(QRect(310, 21, 12, 30), Qt::AlignCenter, QStringLiteral("/"));
}

// Entering and leaving both post the same hover message, with no parameter to tell them apart.
void CBOTTOMDLG::enterEvent(QEnterEvent*) { Post(msg::kControlBarHover); }

void CBOTTOMDLG::leaveEvent(QEvent*) { Post(msg::kControlBarHover); }

}  // namespace kuvo
