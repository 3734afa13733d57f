/*
 * Draws the main window's caption bar and posts a message to the parent widget for each
 * window-button click, double click and hover change. A left press instead hands the window to the
 * window system to move. The constructor builds the three buttons and routes their clicks through
 * Press, which drops them while m_bRecording is set. SetMaxSymbol and ApplyLanguage keep the
 * middle button's picture and tooltip in step through m_bMaximiseShown. resizeEvent pins the
 * buttons to the right edge, and paintEvent keeps the title clear of them.
 */
#include "ui/bars/caption_dlg.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "platform/messages.h"
#include "ui/kit/button_ex.h"
#include "ui/kit/fonts.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/png_ids.h"
#include "ui/kit/strings.h"

namespace kuvo {

namespace {
// Each button keeps its control id as its object name and is sized to kButtonSize, so the fixed
// offsets in resizeEvent line up.
CButtonEx* MakeButton(QWidget* parent, int id, const png::ButtonImages& images) {
  auto* b = new CButtonEx(parent);
  b->setObjectName(QString::number(id));
  b->SetImages(images);
  b->resize(CCaptionDlg::kButtonSize, CCaptionDlg::kButtonSize);
  return b;
}
}  // namespace

CCaptionDlg::CCaptionDlg(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("captionBar"));
  m_pMin = MakeButton(this, kIdMinimise, png::kMinimise);
  m_pMax = MakeButton(this, kIdMaximise, png::kMaximise);
  m_pClose = MakeButton(this, kIdClose, png::kClose);
  connect(m_pMin, &QAbstractButton::clicked, this, [this] { Press(msg::kMinimise); });
  connect(m_pMax, &QAbstractButton::clicked, this, [this] { Press(msg::kToggleMaximised); });
  connect(m_pClose, &QAbstractButton::clicked, this, [this] { Press(msg::kClose); });
  // m_bMaximiseShown starts true, so the first tooltips match the maximise picture just set.
  ApplyLanguage();
}

void CCaptionDlg::Press(uint32_t message) {
  // While a recording runs the click is dropped and nothing is posted.
  if (m_bRecording) return;
  PostWindowMessage(parentWidget(), message);
}

void CCaptionDlg::SetTitle(const QString& title) {
  m_strTitle = title;
  setAccessibleDescription(title);
  update();
}

void CCaptionDlg::SetMaxSymbol(bool bMaximise) {
  m_bMaximiseShown = bMaximise;
  m_pMax->SetImages(bMaximise ? png::kMaximise : png::kRestore);
  // All three tooltips are reloaded so the middle one names the picture that was just chosen.
  ApplyLanguage();
}

void CCaptionDlg::ApplyLanguage() {
  m_pMin->SetTooltipText(ui::LoadUiString(ui::kStrMinimise));
  m_pMax->SetTooltipText(ui::LoadUiString(m_bMaximiseShown ? ui::kStrMaximise : ui::kStrRestore));
  m_pClose->SetTooltipText(ui::LoadUiString(ui::kStrClose));
}

void CCaptionDlg::resizeEvent(QResizeEvent*) {
  const int w = width();
  // Each button is 30 wide and placed from the right edge. At width 800, minimise sits at 700,
  // maximise at 730 and close at 760, leaving the last 10 pixels empty.
  m_pMin->move(w - 100, 0);
  m_pMax->move(w - 70, 0);
  m_pClose->move(w - 40, 0);
}

void CCaptionDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ui::kLookBar);
  painter.setPen(ui::kLookEdge);
  painter.drawLine(0, height() - 1, width(), height() - 1);
  if (m_strTitle.isEmpty()) return;
  painter.setFont(ui::KitTitleFont());
  painter.setPen(ui::kLookTitle);
  // The title box starts 10 pixels in and ends 110 short of the right edge. At width 800 it spans
  // 10 to 690, just before minimise at 700, and a longer name is shortened in the middle.
  const QRect text(10, 0, width() - 120, height());
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(m_strTitle, Qt::ElideMiddle, text.width()));
}

void CCaptionDlg::mousePressEvent(QMouseEvent* e) {
  // The window is moved by its caption bar, by the window system.
  if (e->button() == Qt::LeftButton && window()->windowHandle()) window()->windowHandle()->startSystemMove();
  QWidget::mousePressEvent(e);
}

void CCaptionDlg::mouseDoubleClickEvent(QMouseEvent* e) {
  // The double click posts the toggle itself and does not go through Press.
  if (e->button() == Qt::LeftButton) PostWindowMessage(parentWidget(), msg::kToggleMaximised);
}

void CCaptionDlg::enterEvent(QEnterEvent*) {
  // m_bHover feeds IsHovered and is cleared again in leaveEvent.
  m_bHover = true;
  PostWindowMessage(parentWidget(), msg::kCaptionHover);
}

void CCaptionDlg::leaveEvent(QEvent*) {
  m_bHover = false;
  PostWindowMessage(parentWidget(), msg::kCaptionLeave);
}

}  // namespace kuvo
