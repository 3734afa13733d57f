/*
 * Runs the floating panel's row of buttons and turns clicks into messages posted to the parent
 * widget, with a command or mode number in lParam. The constructor creates one hidden button per
 * PanelButton. PlacePanelButtons then decides which buttons are shown and where, so SetUpForFile
 * or Reset must set m_modes and m_bImage before LayoutButtons runs; resizeEvent repeats the
 * layout. Mode highlighting goes only through SelectMode. The Record button's look follows
 * SetRecording, which starts or stops a blink timer whose ticks arrive in timerEvent.
 */
#include "ui/bars/float_dlg.h"

#include <QPainter>
#include <QTimerEvent>

#include <chrono>

#include "platform/messages.h"
#include "render/view_modes.h"
#include "ui/kit/button_ex.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/png_ids.h"
#include "ui/kit/strings.h"

namespace kuvo {

namespace {
// Mode buttons form the block kPanelSphere to kPanelLayer. ModeOf maps them to mode numbers 0 to
// 5, so kPanelPlanet gives 2.
bool IsModeButton(int which) { return which >= kPanelSphere && which <= kPanelLayer; }
// A press of Record that stops a recording counts only this long after the
// press that started it.
constexpr int64_t kRecordGuardMs = 3000;
constexpr int kBlinkMs = 500;
// A steady clock is used so the record guard does not jump when the wall clock is changed.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
int ModeOf(int which) { return which - kPanelSphere; }
}  // namespace

CFloatDlg::CFloatDlg(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("floatPanel"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  // Button i gets kIds[i] as its object name, and the click lambda captures i to report which
  // PanelButton was pressed.
  for (int i = 0; i < kPanelButtonCount; ++i) {
    auto* b = new CButtonEx(this);
    b->setObjectName(QString::number(kIds[i]));
    b->resize(kPanelButtonSize, kPanelButtonSize);
    b->hide();
    connect(b, &QAbstractButton::clicked, this, [this, i] { OnButton(static_cast<PanelButton>(i)); });
    m_apButtons[i] = b;
  }
  m_apButtons[kPanelSnapShot]->SetImages(png::kSnapShot);
  m_apButtons[kPanelRecord]->SetImages(png::kRecord);
  m_apButtons[kPanelDirection]->SetImages(png::kDirection);
  m_apButtons[kPanelReset]->SetImages(png::kReset);
  m_apButtons[kPanelKey]->SetImages(png::kPathKey);
  m_apButtons[kPanelPath]->SetImages(png::kPathMenu);
  // Every mode button starts with its unselected picture until SelectMode chooses one.
  for (int i = kPanelSphere; i <= kPanelLayer; ++i) m_apButtons[i]->SetImages(png::ModeImages(ModeOf(i), false));
  // Buttons that show a state say so to screen readers.
  for (int i = kPanelSphere; i <= kPanelLayer; ++i) m_apButtons[i]->SetCheckedState(false);
  m_apButtons[kPanelDirection]->SetCheckedState(false);
  m_apButtons[kPanelRecord]->SetCheckedState(false);
  ApplyLanguage();
}

void CFloatDlg::ApplyLanguage() {
  setAccessibleName(ui::LoadUiString(ui::kStrViewModes));
  m_apButtons[kPanelSnapShot]->SetTooltipText(ui::LoadUiString(ui::kStrSnapShot));
  m_apButtons[kPanelRecord]->SetTooltipText(ui::LoadUiString(ui::kStrRecord));
  m_apButtons[kPanelDirection]->SetTooltipText(ui::LoadUiString(ui::kStrDirection));
  m_apButtons[kPanelReset]->SetTooltipText(ui::LoadUiString(ui::kStrReset));
  m_apButtons[kPanelKey]->SetTooltipText(ui::LoadUiString(ui::kStrSetKey));
  m_apButtons[kPanelPath]->SetTooltipText(ui::LoadUiString(ui::kStrViewPath));
  for (int i = kPanelSphere; i <= kPanelLayer; ++i) {
    m_apButtons[i]->SetTooltipText(ui::LoadUiString(ui::kStrModeSphere + ModeOf(i)));
  }
}

void CFloatDlg::Post(uint32_t message, intptr_t lParam) { PostWindowMessage(parentWidget(), message, 0, lParam); }

void CFloatDlg::OnButton(PanelButton which) {
  switch (which) {
    case kPanelSnapShot:
      Post(msg::kSnapShot);
      break;
    case kPanelRecord:
      // A still image has no recording, so a Record press is ignored.
      if (m_bImage) break;
      if (!m_bRecording) {
        m_llRecordPressMs = NowMs();
        Post(msg::kRecordStart);
      } else if (NowMs() - m_llRecordPressMs >= kRecordGuardMs) {
        Post(msg::kRecordStop);
      }
      break;
    case kPanelDirection:
      // The flipped state and its picture change here before the request is posted, so
      // DirectionState already reflects the press.
      m_bDirection = !m_bDirection;
      m_apButtons[kPanelDirection]->SetImages(m_bDirection ? png::kDirectionFlipped : png::kDirection);
      m_apButtons[kPanelDirection]->SetCheckedState(m_bDirection);
      Post(msg::kViewMode, kCommandDirection);
      break;
    case kPanelReset:
      Post(msg::kViewMode, kCommandReset);
      break;
    case kPanelKey:
      Post(msg::kSetKey);
      break;
    case kPanelPath:
      Post(msg::kPathMenu);
      break;
    default:
      if (IsModeButton(which)) {
        SelectMode(ModeOf(which));
        // The mode is highlighted locally and its number, 0 to 5, is posted as lParam.
        Post(msg::kViewMode, ModeOf(which));
      }
      break;
  }
}

void CFloatDlg::SelectMode(int mode) {
  // -1 matches no ModeOf value, so every mode button is shown as unselected.
  m_nSelectedMode = mode;
  for (int i = kPanelSphere; i <= kPanelLayer; ++i) {
    m_apButtons[i]->SetImages(png::ModeImages(ModeOf(i), ModeOf(i) == mode));
    m_apButtons[i]->SetCheckedState(ModeOf(i) == mode);
  }
}

void CFloatDlg::ShowMode(int mode) {
  // A mode outside the file's set is ignored, so the highlight never moves to a hidden button.
  if (ModeInSet(m_modes, mode)) SelectMode(mode);
}

void CFloatDlg::SetUpForFile(ViewModeSet modes, bool bImage, int nStartMode) {
  m_modes = modes;
  m_bImage = bImage;
  // The button of the mode the picture opens in is the chosen one, so the
  // panel never highlights a mode that is not shown.
  SelectMode(ModeInSet(modes, nStartMode) ? nStartMode : -1);
  LayoutButtons();
}

void CFloatDlg::Reset() {
  // With kNone, PlacePanelButtons returns all -1, so LayoutButtons hides every button.
  m_modes = ViewModeSet::kNone;
  m_bDirection = false;
  m_apButtons[kPanelDirection]->SetImages(png::kDirection);
  m_apButtons[kPanelDirection]->SetCheckedState(false);
  SelectMode(-1);
  LayoutButtons();
}

void CFloatDlg::SetRecordEnabled(bool bEnabled) { m_apButtons[kPanelRecord]->setEnabled(bEnabled); }

void CFloatDlg::SetRecording(bool bRecording) {
  m_bRecording = bRecording;
  m_apButtons[kPanelRecord]->SetCheckedState(bRecording);
  // The blink starts on its "on" picture and toggles every kBlinkMs (500 ms) in timerEvent.
  if (bRecording) {
    m_bBlinkOn = true;
    m_apButtons[kPanelRecord]->SetImages(png::kRecordBlinkOn);
    m_blinkTimer.start(kBlinkMs, this);
  } else {
    m_blinkTimer.stop();
    m_apButtons[kPanelRecord]->SetImages(png::kRecord);
  }
}

void CFloatDlg::timerEvent(QTimerEvent* e) {
  // Timers other than the blink timer go to the base class.
  if (e->timerId() != m_blinkTimer.timerId()) return QWidget::timerEvent(e);
  m_bBlinkOn = !m_bBlinkOn;
  m_apButtons[kPanelRecord]->SetImages(m_bBlinkOn ? png::kRecordBlinkOn : png::kRecordBlinkOff);
}

void CFloatDlg::LayoutButtons() {
  // An x of -1 hides the button; any other value shows it at that x in the top row.
  const PanelPlacement placement = PlacePanelButtons(m_modes, m_bImage, width());
  for (int i = 0; i < kPanelButtonCount; ++i) {
    const int x = placement.x[i];
    m_apButtons[i]->setVisible(x >= 0);
    if (x >= 0) m_apButtons[i]->move(x, 0);
  }
}

void CFloatDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ui::kLookField);
}

void CFloatDlg::resizeEvent(QResizeEvent*) { LayoutButtons(); }

// Entering posts kShowPanel and leaving posts kPanelLeave, so the main window decides when the
// panel hides.
void CFloatDlg::enterEvent(QEnterEvent*) { Post(msg::kShowPanel); }

void CFloatDlg::leaveEvent(QEvent*) { Post(msg::kPanelLeave); }

}  // namespace kuvo
