#include "ui/bars/float_dlg.h"

#include <QPainter>

#include "platform/messages.h"
#include "render/view_modes.h"
#include "ui/kit/button_ex.h"
#include "ui/kit/png_ids.h"
#include "ui/kit/strings.h"

namespace kuvo {

namespace {
bool IsModeButton(int which) { return which >= kPanelSphere && which <= kPanelLayer; }
int ModeOf(int which) { return which - kPanelSphere; }
}  // namespace

CFloatDlg::CFloatDlg(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("floatPanel"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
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
  for (int i = kPanelSphere; i <= kPanelLayer; ++i) m_apButtons[i]->SetImages(png::ModeImages(ModeOf(i), false));
  ApplyLanguage();
}

void CFloatDlg::ApplyLanguage() {
  setAccessibleName(ui::LoadUiString(ui::kStrViewModes));
  m_apButtons[kPanelSnapShot]->SetTooltipText(ui::LoadUiString(ui::kStrSnapShot));
  // The screen-recording flow is not there yet; the button says so.
  m_apButtons[kPanelRecord]->SetTooltipText(ui::LoadUiString(ui::kStrRecordPending));
  m_apButtons[kPanelDirection]->SetTooltipText(ui::LoadUiString(ui::kStrDirection));
  m_apButtons[kPanelReset]->SetTooltipText(ui::LoadUiString(ui::kStrReset));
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
      // Comes with the screen-recording flow.
      break;
    case kPanelDirection:
      m_bDirection = !m_bDirection;
      m_apButtons[kPanelDirection]->SetImages(m_bDirection ? png::kDirectionFlipped : png::kDirection);
      Post(msg::kViewMode, kCommandDirection);
      break;
    case kPanelReset:
      Post(msg::kViewMode, kCommandReset);
      break;
    default:
      if (IsModeButton(which)) {
        SelectMode(ModeOf(which));
        Post(msg::kViewMode, ModeOf(which));
      }
      break;
  }
}

void CFloatDlg::SelectMode(int mode) {
  m_nSelectedMode = mode;
  for (int i = kPanelSphere; i <= kPanelLayer; ++i) {
    m_apButtons[i]->SetImages(png::ModeImages(ModeOf(i), ModeOf(i) == mode));
  }
}

void CFloatDlg::SetUpForFile(ViewModeSet modes, bool bImage) {
  m_modes = modes;
  m_bImage = bImage;
  SelectMode(PlacePanelButtons(modes, bImage, width()).selectedMode);
  LayoutButtons();
}

void CFloatDlg::Reset() {
  m_modes = ViewModeSet::kNone;
  m_bDirection = false;
  m_apButtons[kPanelDirection]->SetImages(png::kDirection);
  SelectMode(-1);
  LayoutButtons();
}

void CFloatDlg::SetRecordEnabled(bool bEnabled) { m_apButtons[kPanelRecord]->setEnabled(bEnabled); }

void CFloatDlg::LayoutButtons() {
  const PanelPlacement placement = PlacePanelButtons(m_modes, m_bImage, width());
  for (int i = 0; i < kPanelButtonCount; ++i) {
    const int x = placement.x[i];
    m_apButtons[i]->setVisible(x >= 0);
    if (x >= 0) m_apButtons[i]->move(x, 0);
  }
}

void CFloatDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0x14, 0x17, 0x1A));
}

void CFloatDlg::resizeEvent(QResizeEvent*) { LayoutButtons(); }

void CFloatDlg::enterEvent(QEnterEvent*) { Post(msg::kShowPanel); }

void CFloatDlg::leaveEvent(QEvent*) { Post(msg::kPanelLeave); }

}  // namespace kuvo
