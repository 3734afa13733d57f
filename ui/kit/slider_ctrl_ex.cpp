/*
 * Implements the seek bar as a QSlider that paints itself and handles the mouse directly. A left
 * press either hits a mark and posts kSliderMark, or starts a seek in which ApplyMouse maps x to a
 * value and posts kHScroll with kSbThumbTrack for each change. On release, kSbThumbPosition is
 * posted once if anything changed. The thumb shows on enter or move, and m_hideTimer hides it 2 s
 * after the pointer leaves unless the button is still held. While dragging, the drawn position
 * follows the raw mouse x rather than the rounded value.
 */
#include "ui/kit/slider_ctrl_ex.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPolygon>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/messages.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/kit_messages.h"
#include "ui/kit/png_ids.h"
#include "ui/kit/png_resource.h"
#include "ui/kit/range_geometry.h"
#include "ui/kit/strings.h"

namespace kuvo {

namespace {
constexpr int kHideTimerMs = 2000;
constexpr QColor kMarkColour{0xE8, 0xA3, 0x3D};
}  // namespace

CSliderCtrlEx::CSliderCtrlEx(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setRange(0, 100);
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  m_imgTrack = ui::LoadPngImage(png::kSeekTrack);
  m_imgThumbPressed = ui::LoadPngImage(png::kSeekThumbPressed);
  m_imgThumb = ui::LoadPngImage(png::kSeekThumb);
  setAccessibleName(ui::LoadUiString(ui::kStrSeekPosition));
}

void CSliderCtrlEx::SetBkImage(int id) {
  m_imgTrack = ui::LoadPngImage(id);
  update();
}

int CSliderCtrlEx::PositionPixel() const {
  // Clamped to [0, width], so a drag past either end draws the position at that end.
  if (m_bDragging) return std::clamp(m_nDragX, 0, width());
  const int64_t span = int64_t{maximum()} - minimum();
  if (span <= 0) return 0;
  // The result truncates. For example, width 250, range 0 .. 100 and value 33 give 82, from 82.5.
  return static_cast<int>(int64_t{width()} * (value() - minimum()) / span);
}

void CSliderCtrlEx::SetMarks(std::vector<double> fractions, int selected) {
  m_marks = std::move(fractions);
  m_nSelectedMark = selected;
  update();
}

int CSliderCtrlEx::MarkPixel(size_t index) const {
  // Fractions outside 0 .. 1 are pinned to the ends. For example, 0.25 on a 200-pixel bar gives x
  // 50.
  return static_cast<int>(std::lround(std::clamp(m_marks[index], 0.0, 1.0) * width()));
}

int CSliderCtrlEx::MarkAt(int x) const {
  int best = -1;
  // Starting one past the reach admits only marks within kMarkReach pixels. The strict comparison
  // means that on a tie the earlier mark wins.
  int bestDistance = kMarkReach + 1;
  for (size_t i = 0; i < m_marks.size(); ++i) {
    const int distance = std::abs(MarkPixel(i) - x);
    if (distance < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  return best;
}

void CSliderCtrlEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ui::kLookTrack);
  const QRect track(0, 7, width(), 2);
  if (!m_imgTrack.isNull()) {
    // The track picture is a pattern at its own logical size.
    QBrush brush(m_imgTrack);
    // The brush pattern is in image pixels. Scaling by 1/ratio draws it at its logical size, and
    // the translation shifts the pattern vertically for the track's row at y 7.
    brush.setTransform(QTransform::fromScale(1.0 / m_imgTrack.devicePixelRatio(), 1.0 / m_imgTrack.devicePixelRatio())
                           .translate(0, 7 * m_imgTrack.devicePixelRatio()));
    painter.fillRect(track, brush);
  } else {
    painter.fillRect(track, ui::kLookTrack);
  }
  const int pos = PositionPixel();
  painter.fillRect(QRect(0, 7, pos, 2), ui::kLookAccent);
  // Marks as small pins over the track: amber, the selected one white.
  painter.setRenderHint(QPainter::Antialiasing);
  for (size_t i = 0; i < m_marks.size(); ++i) {
    // The pin's centre is kept inside 3 .. width - 4, so the 8-pixel-wide pin stays inside the
    // widget. The max(3, ...) keeps the clamp bounds ordered on widgets narrower than 7 pixels.
    const int x = std::clamp(MarkPixel(i), 3, std::max(3, width() - 4));
    const bool selected = static_cast<int>(i) == m_nSelectedMark;
    painter.setPen(QPen(ui::kLookField, 1));
    painter.setBrush(selected ? ui::kLookTitle : kMarkColour);
    painter.drawPolygon(QPolygon({QPoint(x - 4, 1), QPoint(x + 4, 1), QPoint(x + 4, 9), QPoint(x, 14), QPoint(x - 4, 9)}));
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (m_bThumbVisible) {
    const QImage& thumb = m_bPressed && !m_imgThumbPressed.isNull() ? m_imgThumbPressed : m_imgThumb;
    // The thumb picture starts 11 pixels left of the position. Within 8 pixels of the right end,
    // it is pinned at width - 20 instead.
    const int x = pos >= width() - 8 ? width() - 20 : pos - 11;
    ui::DrawPicture(painter, QRectF(QPointF(x, -1), ui::LogicalSize(thumb)), thumb);
  }
}

void CSliderCtrlEx::ShowThumb() {
  m_hideTimer.stop();
  if (!m_bThumbVisible) {
    m_bThumbVisible = true;
    update();
  }
}

void CSliderCtrlEx::enterEvent(QEnterEvent* event) {
  ShowThumb();
  QSlider::enterEvent(event);
}

void CSliderCtrlEx::leaveEvent(QEvent* event) {
  m_bDragging = false;
  // Leaving ends the drawn drag, so the position falls back to the value's pixel, while m_bPressed
  // stays set. The hide timer starts here.
  m_hideTimer.start(kHideTimerMs, this);
  update();
  QSlider::leaveEvent(event);
}

void CSliderCtrlEx::timerEvent(QTimerEvent* event) {
  // Other timers belong to QSlider.
  if (event->timerId() != m_hideTimer.timerId()) return QSlider::timerEvent(event);
  m_hideTimer.stop();
  if (m_bPressed) return;  // never hide the thumb under a held button
  m_bThumbVisible = false;
  update();
}

void CSliderCtrlEx::Post(uint32_t code) {
  // The code and the value travel together in the scroll parameter. lParam carries this slider, so
  // the parent can tell it from other senders of kHScroll.
  if (QWidget* parent = parentWidget())
    PostWindowMessage(parent, msg::kHScroll, msg::MakeScrollParam(code, value()), reinterpret_cast<intptr_t>(this));
}

void CSliderCtrlEx::ApplyMouse(int x) {
  const int w = std::max(1, width());
  const int64_t span = int64_t{maximum()} - minimum();
  const int clamped = std::clamp(x, 0, w);
  // Rounds half up. For example, width 200, range 0 .. 100 and x 67 give 33.5, which becomes 34.
  // Because w is at least 1, a zero-width widget does not divide by zero.
  const int position = static_cast<int>(ui::DivideRoundHalfUp(span * clamped, w) + minimum());
  // An unchanged value posts nothing, so a held, still mouse sends no repeats and leaves
  // m_bChanged alone.
  if (position == value()) return;
  setValue(position);
  m_bChanged = true;
  Post(msg::kSbThumbTrack);
}

void CSliderCtrlEx::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int x = static_cast<int>(event->position().x());
  // A press on a mark is only reported. It neither seeks nor sets m_bPressed.
  if (const int mark = MarkAt(x); mark >= 0) {
    if (QWidget* parent = parentWidget()) PostWindowMessage(parent, msg::kSliderMark, mark, msg::kMarkClicked);
    return;
  }
  ShowThumb();
  m_bPressed = true;
  m_bChanged = false;
  m_nDragX = x;
  m_bDragging = rect().contains(event->position().toPoint());
  ApplyMouse(x);
  update();
}

// A double click acts as another press, so it seeks or hits a mark again.
void CSliderCtrlEx::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CSliderCtrlEx::mouseMoveEvent(QMouseEvent* event) {
  ShowThumb();
  if (!m_bPressed) return;
  const int x = static_cast<int>(event->position().x());
  m_nDragX = x;
  ApplyMouse(x);
  update();
}

void CSliderCtrlEx::mouseReleaseEvent(QMouseEvent* event) {
  // Releases without a seeking press are ignored, so the release after a mark click posts nothing.
  if (event->button() != Qt::LeftButton || !m_bPressed) return;
  ApplyMouse(static_cast<int>(event->position().x()));
  m_bPressed = false;
  m_bDragging = false;
  // kSbThumbPosition is posted only when some press or move changed the value.
  if (m_bChanged) Post(msg::kSbThumbPosition);
  m_bChanged = false;
  update();
}

// The bar moves only by the mouse; keys and the wheel belong to the window.
void CSliderCtrlEx::wheelEvent(QWheelEvent* event) { event->ignore(); }
void CSliderCtrlEx::keyPressEvent(QKeyEvent* event) { event->ignore(); }

// A right click on a mark is the mark's; anywhere else it goes on to the
// window's menu.
void CSliderCtrlEx::contextMenuEvent(QContextMenuEvent* event) {
  // Only a right click within reach of a mark is taken. Anything else is ignored, so the event
  // passes on to the parent.
  const int mark = MarkAt(event->pos().x());
  QWidget* parent = parentWidget();
  if (mark < 0 || !parent) {
    event->ignore();
    return;
  }
  PostWindowMessage(parent, msg::kSliderMark, mark, msg::kMarkMenu);
  event->accept();
}

}  // namespace kuvo
