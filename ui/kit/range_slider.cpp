/*
 * Implements a two-thumb range slider whose ends map to pixels through the range_geometry
 * functions. The lower thumb is drawn just left of its value pixel and the upper thumb just right
 * of its own. Setters store values and then call Normalise to order and clamp them, and post
 * nothing. Drags go through MoveLower and MoveUpper, which keep each end short of the other. Each
 * user change ends in Notify, which refreshes the accessible text, raises a value event for the
 * moved end and posts kRangeSliderChanged to the parent.
 */
#include "ui/kit/range_slider.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

#include "platform/messages.h"
#include "ui/kit/arc_mem_dc.h"
#include "ui/kit/kit_accessibility.h"
#include "ui/kit/kit_messages.h"
#include "ui/kit/png_ids.h"
#include "ui/kit/png_resource.h"
#include "ui/kit/range_geometry.h"
#include "ui/kit/strings.h"

namespace kuvo {

CRangeSlider::CRangeSlider(QWidget* parent, int controlId) : QWidget(parent), m_nId(controlId) {
  m_imgTrack = ui::LoadPngImage(png::kRangeTrack);
  m_imgSelected = ui::LoadPngImage(png::kRangeSelected);
  m_imgMarker = ui::LoadPngImage(png::kRangeMarker);
  m_imgTrackDisabled = ui::LoadPngImage(png::kRangeTrackDisabled);
  m_imgSelectedDisabled = ui::LoadPngImage(png::kRangeSelectedDisabled);
  setAccessibleName(ui::LoadUiString(ui::kStrTimeRange));
  ui::InstallKitAccessibility();
  UpdateAccessibleText();
}

void CRangeSlider::SetEndNames(const QString& lower, const QString& upper) {
  m_strLowerName = lower;
  m_strUpperName = upper;
}

void CRangeSlider::MoveLower(int value) {
  // The value is clamped to [min, upper - 1]. For example, with min 0 and upper 40, the value 55
  // becomes 39.
  m_nLower = std::max(m_nMin, std::min(value, m_nUpper - 1));
  Notify(msg::kRangeLowerChanged);
  update();
}

void CRangeSlider::MoveUpper(int value) {
  // The value is clamped to [lower + 1, max]. For example, with lower 20 and max 100, the value 10
  // becomes 21.
  m_nUpper = std::min(m_nMax, std::max(value, m_nLower + 1));
  Notify(msg::kRangeUpperChanged);
  update();
}

QRect CRangeSlider::ThumbRect(bool upper) const {
  const int at = PixelOfValue(upper ? m_nUpper : m_nLower);
  // The lower thumb ends at its value pixel and the upper thumb starts at its own, so at equal
  // pixels the two thumbs touch rather than overlap.
  return upper ? QRect(at, 0, m_nThumb, height()) : QRect(at - m_nThumb, 0, m_nThumb, height());
}

void CRangeSlider::SetMinMax(int minimum, int maximum) {
  m_nMin = minimum;
  m_nMax = maximum;
  // Normalise also refreshes the accessible description. Values set by the program are not posted
  // to the parent.
  Normalise();
  update();
}

void CRangeSlider::SetRange(int lower, int upper) {
  m_nLower = lower;
  m_nUpper = upper;
  Normalise();
  update();
}

void CRangeSlider::SetMarker(int value) {
  m_nMarker = value;
  update();
}

void CRangeSlider::SetThumbSize(int pixels) {
  m_nThumb = std::max(0, pixels);
  update();
}

int CRangeSlider::PixelOfValue(int value) const {
  return ui::RangePixelOfValue(value, m_nMin, m_nMax, width(), m_nThumb);
}

int CRangeSlider::ValueAtPixel(int pixel) const {
  return ui::RangeValueAtPixel(pixel, m_nMin, m_nMax, width(), m_nThumb);
}

void CRangeSlider::Normalise() {
  // Reversed pairs are swapped rather than refused, so SetRange(80, 20) stores 20 .. 80. Min and
  // max are ordered first, so the clamps below use the final bounds.
  if (m_nMin > m_nMax) std::swap(m_nMin, m_nMax);
  if (m_nLower > m_nUpper) std::swap(m_nLower, m_nUpper);
  m_nLower = std::max(m_nLower, m_nMin);
  m_nUpper = std::min(m_nUpper, m_nMax);
  UpdateAccessibleText();
}

void CRangeSlider::UpdateAccessibleText() {
  // For example, lower 20 and upper 80 read "20 - 80".
  setAccessibleDescription(QStringLiteral("%1 - %2").arg(m_nLower).arg(m_nUpper));
}

void CRangeSlider::Notify(intptr_t what) {
  UpdateAccessibleText();
  // A click moves no end, so only the two end changes raise a value event. Child 0 is taken as the
  // lower end and child 1 as the upper end.
  if (what != msg::kRangeClicked && QAccessible::isActive()) {
    const bool upper = what == msg::kRangeUpperChanged;
    if (QAccessibleInterface* end = QAccessible::queryAccessibleInterface(this)->child(upper ? 1 : 0)) {
      QAccessibleValueChangeEvent changed(end, upper ? m_nUpper : m_nLower);
      QAccessible::updateAccessibility(&changed);
    }
  }
  // The control id goes out as wParam and what as lParam, so a parent holding several sliders can
  // tell which one changed and how.
  if (QWidget* parent = parentWidget()) PostWindowMessage(parent, msg::kRangeSliderChanged, m_nId, what);
}

void CRangeSlider::paintEvent(QPaintEvent*) {
  // Normalised again here, so a paint never works from reversed min/max or lower/upper values.
  Normalise();
  QPainter target(this);
  CArcMemDC memDc(target, rect(), devicePixelRatioF());
  QPainter& painter = memDc.Painter();
  const int w = width(), h = height(), t = m_nThumb;
  // Disabled (a job runs, or a photo has no range): the track, band and
  // thumbs in the disabled faces' colours and the marker faded, as the
  // other kit controls recede, so that nothing looks as if it takes the mouse.
  const bool enabled = isEnabled();
  const QImage& track = enabled ? m_imgTrack : m_imgTrackDisabled;
  const QImage& selected = enabled ? m_imgSelected : m_imgSelectedDisabled;

  const QSizeF trackSize = ui::LogicalSize(track);
  // The track is centred vertically and stretched over the full width.
  const qreal trackTop = (h - trackSize.height()) / 2;
  ui::DrawPicture(painter, QRectF(0, trackTop, w, trackSize.height()), track);

  // The selected band runs from a thumb's width left of the lower pixel to
  // a thumb's width right of the upper one; its picture's ends are the
  // thumbs, drawn unstretched, and its middle is stretched between them.
  const QSizeF selSize = ui::LogicalSize(selected);
  if (!selSize.isEmpty()) {
    const qreal top = (h - selSize.height()) / 2;
    const int left = PixelOfValue(m_nLower) - t, right = PixelOfValue(m_nUpper) + t;
    // Each cap is a thumb wide but at most half the picture. For example, thumb 13 and a 20-wide
    // picture give caps of 10 and a 0-wide middle source, which DrawPicture skips.
    const qreal cap = std::min<qreal>(t, selSize.width() / 2);
    ui::DrawPicture(painter, QRectF(left, top, cap, selSize.height()), selected, QRectF(0, 0, cap, selSize.height()));
    ui::DrawPicture(painter, QRectF(left + cap, top, right - left - 2 * cap, selSize.height()), selected,
                    QRectF(cap, 0, selSize.width() - 2 * cap, selSize.height()));
    ui::DrawPicture(painter, QRectF(right - cap, top, cap, selSize.height()), selected,
                    QRectF(selSize.width() - cap, 0, cap, selSize.height()));
  }

  const QSizeF markSize = ui::LogicalSize(m_imgMarker);
  if (!markSize.isEmpty()) {
    if (!enabled) painter.setOpacity(0.4);
    int x = PixelOfValue(m_nMarker);
    // At the upper end, the marker is shifted left by its own width so it stays inside the band
    // rather than over the upper thumb.
    if (m_nMarker == m_nUpper) x -= static_cast<int>(markSize.width());
    ui::DrawPicture(painter, QRectF(QPointF(x, (h - markSize.height()) / 2), markSize), m_imgMarker);
  }
}

void CRangeSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The intervals are open, so a press exactly on a value pixel grabs nothing. Qt delivers no
  // mouse events to a disabled widget.
  const int c = static_cast<int>(event->position().x());
  const int pl = PixelOfValue(m_nLower), pu = PixelOfValue(m_nUpper), t = m_nThumb;
  if (pl - t < c && c < pl) {
    m_bLowerGrabbed = true;
    // The offset keeps the grab point under the pointer. A press 5 px left of the lower pixel
    // drags with that pixel kept 5 px right of the mouse.
    m_nOffset = c - pl;
  } else if (pu < c && c < pu + t) {
    m_bUpperGrabbed = true;
    m_nOffset = c - pu;
  } else if (pl < c && c < pu) {
    m_bClickedBetween = true;
    m_nOffset = c - pl;
  }
}

void CRangeSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!m_bLowerGrabbed && !m_bUpperGrabbed) return;
  // A click between the thumbs sets neither grab flag, so it never drags.
  const int v = ValueAtPixel(static_cast<int>(event->position().x()) - m_nOffset);
  if (m_bLowerGrabbed) {
    MoveLower(v);
  } else {
    MoveUpper(v);
  }
}

void CRangeSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (m_bLowerGrabbed) {
    m_bLowerGrabbed = false;
    // Each move already posted the change. The release posts the end once more, so the parent sees
    // the final value.
    Notify(msg::kRangeLowerChanged);
  } else if (m_bUpperGrabbed) {
    m_bUpperGrabbed = false;
    Notify(msg::kRangeUpperChanged);
  } else if (m_bClickedBetween) {
    m_bClickedBetween = false;
    int clicked = ValueAtPixel(static_cast<int>(event->position().x()));
    // The clicked value is pinned into [lower, upper], because rounding can put it just outside
    // the band.
    if (clicked <= m_nLower) clicked = m_nLower;
    if (clicked >= m_nUpper) clicked = m_nUpper;
    m_nClicked = clicked;
    Notify(msg::kRangeClicked);
  }
  m_nOffset = 0;
  update();
}

}  // namespace kuvo
