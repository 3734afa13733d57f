/*
 * Draws a skinned push button from four preloaded pictures, chosen by press, hover and enabled
 * state, and can draw words on top of the picture. Hover is a flag of its own: StartHover sets it
 * from enter and move events, and leave or a disable clears it. The same flag brings up the
 * tooltip early. SetText and SetTooltipText both refresh the accessible name, so the name comes
 * out right whichever is called first.
 */
#include "ui/kit/button_ex.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

#include "ui/kit/fonts.h"
#include "ui/kit/png_resource.h"

namespace kuvo {

namespace {
// Serves both as Qt's tooltip duration and as the duration of the tooltip StartHover shows itself,
// so both vanish after the same time.
constexpr int kTooltipPopDownMs = 2000;
}

CButtonEx::CButtonEx(QWidget* parent) : QAbstractButton(parent), m_font(ui::KitFont(ui::KitFace::kFixedsys, 15, 400)) {
  // Tracking delivers move events while no button is held, so mouseMoveEvent can start hover.
  setMouseTracking(true);
  setToolTipDuration(kTooltipPopDownMs);
  setFocusPolicy(Qt::NoFocus);
}

void CButtonEx::SetImages(int normal, int hover, int pressed, int disabled) {
  m_imgNormal = ui::LoadPngImage(normal);
  m_imgHover = ui::LoadPngImage(hover);
  m_imgPressed = ui::LoadPngImage(pressed);
  m_imgDisabled = ui::LoadPngImage(disabled);
  m_nNormalId = normal;
  // The size hint comes from the normal picture, so layouts must be told it may have changed.
  updateGeometry();
  update();
}

void CButtonEx::SetImages(const png::ButtonImages& images) {
  SetImages(images.normal, images.hover, images.pressed, images.disabled);
}

void CButtonEx::SetTooltipText(const QString& text) {
  setToolTip(text);
  setAccessibleDescription(text);
  UpdateAccessibleName();
}

void CButtonEx::SetText(const QString& text) {
  m_strText = text;
  setText(text);
  UpdateAccessibleName();
  update();
}

void CButtonEx::ShowText(bool show) {
  m_bShowText = show;
  update();
}

void CButtonEx::SetTextColor(const QColor& color) {
  m_clrText = color;
  update();
}

void CButtonEx::SetButtonFont(const QFont& font) {
  m_font = font;
  update();
}

void CButtonEx::SetCheckedState(bool checked) {
  setCheckable(true);
  setChecked(checked);
}

void CButtonEx::UpdateAccessibleName() { setAccessibleName(m_strText.isEmpty() ? toolTip() : m_strText); }

QSize CButtonEx::sizeHint() const {
  // With no normal picture the hint is the words plus margins: an advance of 40 px and a line
  // height of 18 px give 56 x 26.
  if (!m_imgNormal.isNull()) return ui::LogicalSize(m_imgNormal).toSize();
  const QFontMetrics metrics(m_font);
  return QSize(metrics.horizontalAdvance(m_strText) + 16, metrics.height() + 8);
}

const QImage& CButtonEx::ChosenImage() const {
  // Pressed wins over hover, and a missing face falls through to the next test. A disabled button
  // with no disabled picture gets an empty image, which paintEvent skips.
  if (isDown() && !m_imgPressed.isNull()) return m_imgPressed;
  if (m_bHover && !m_imgHover.isNull()) return m_imgHover;
  if (isEnabled()) return m_imgNormal;
  return m_imgDisabled;
}

void CButtonEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QImage& image = ChosenImage();
  if (!image.isNull()) {
    const QSizeF size = ui::LogicalSize(image);
    // The picture is centred and cropped, never scaled: a 120 px wide picture in a 100 px button
    // gets x 0 and width 100, which shows the picture's left 100 px.
    const qreal x = std::max<qreal>(0, std::floor((width() - size.width()) / 2));
    const qreal y = std::max<qreal>(0, std::floor((height() - size.height()) / 2));
    const qreal w = std::min(size.width(), width() - x);
    const qreal h = std::min(size.height(), height() - y);
    ui::DrawPicture(painter, QRectF(x, y, w, h), image, QRectF(0, 0, w, h));
  }
  if (m_bShowText && !m_strText.isEmpty()) {
    painter.setFont(m_font);
    painter.setPen(isEnabled() ? m_clrText : ui::kLookDisabledText);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_strText);
  }
}

void CButtonEx::StartHover() {
  // If hover is already set, the tooltip is already up, so repeated move events do not show it
  // again.
  if (m_bHover || !isEnabled()) return;
  m_bHover = true;
  update();
  if (!toolTip().isEmpty())
    QToolTip::showText(mapToGlobal(QPoint(0, height())), toolTip(), this, QRect(), kTooltipPopDownMs);
}

void CButtonEx::enterEvent(QEnterEvent* event) {
  StartHover();
  QAbstractButton::enterEvent(event);
}

void CButtonEx::mouseMoveEvent(QMouseEvent* event) {
  // Move events keep coming while a press drags outside the button, so only points inside start
  // hover.
  if (rect().contains(event->position().toPoint())) StartHover();
  QAbstractButton::mouseMoveEvent(event);
}

void CButtonEx::leaveEvent(QEvent* event) {
  m_bHover = false;
  QToolTip::hideText();
  update();
  QAbstractButton::leaveEvent(event);
}

// The second press of a double click takes the ordinary press path, so its release clicks the
// button again.
void CButtonEx::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CButtonEx::changeEvent(QEvent* event) {
  // A button disabled under the pointer must not keep its hover face.
  if (event->type() == QEvent::EnabledChange && !isEnabled()) {
    m_bHover = false;
    update();
  }
  QAbstractButton::changeEvent(event);
}

}  // namespace kuvo
