/*
 * Implements the volume bar as a QSlider whose track starts kLeft pixels in and is width - 18
 * pixels long, with the level bar and thumb drawn at LevelPixel. Presses and drags go through
 * ApplyMouse, which maps x to a value rounded half up and posts kHScroll with kSbThumbTrack to the
 * parent. The hover and press flags only choose which thumb picture is drawn.
 */
#include "ui/kit/slider_volume.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "platform/messages.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/kit_messages.h"
#include "ui/kit/png_ids.h"
#include "ui/kit/png_resource.h"
#include "ui/kit/range_geometry.h"
#include "ui/kit/strings.h"

namespace kuvo {

namespace {
// Left end and top row of the track inside the widget.
constexpr int kLeft = 7, kTop = 11;
}  // namespace

CSliderVolume::CSliderVolume(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setRange(0, 100);
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(ui::LoadUiString(ui::kStrVolume));
}

void CSliderVolume::SetSkin() {
  m_imgBackground = ui::LoadPngImage(png::kVolumeBackground);
  m_imgThumb = ui::LoadPngImage(png::kVolumeThumb);
  m_imgThumbHover = ui::LoadPngImage(png::kVolumeThumb);
  m_imgThumbPressed = ui::LoadPngImage(png::kVolumeThumbPressed);
  update();
}

int CSliderVolume::LevelPixel() const {
  const int64_t span = int64_t{maximum()} - minimum();
  if (span <= 0) return kLeft;
  // The result truncates. For example, a track of 82, range 0 .. 100 and value 50 give 7 + 41 =
  // 48.
  return kLeft + static_cast<int>(int64_t{TrackWidth()} * (value() - minimum()) / span);
}

void CSliderVolume::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  ui::DrawPicture(painter, QRectF(rect()), m_imgBackground);
  painter.fillRect(QRect(kLeft, kTop, TrackWidth(), 3), ui::kLookTrack);
  const int level = LevelPixel();
  // Disabled (a photo has no sound): the level dims and the thumb fades, as
  // the kit's disabled words do.
  const bool enabled = isEnabled();
  // The level bar runs from the track's start to the level pixel, so it is empty at the minimum.
  painter.fillRect(QRect(kLeft, kTop, level - kLeft, 2), enabled ? ui::kLookAccent : ui::kLookDisabledText);
  const QImage& thumb = !enabled                                   ? m_imgThumb
                        : m_bPressed && !m_imgThumbPressed.isNull() ? m_imgThumbPressed
                        : m_bHover && !m_imgThumbHover.isNull()     ? m_imgThumbHover
                                                                    : m_imgThumb;
  if (!enabled) painter.setOpacity(0.4);
  const QSizeF size = ui::LogicalSize(thumb);
  // The thumb is centred on the level pixel and on the track's middle row, kTop + 1.
  ui::DrawPicture(painter, QRectF(QPointF(level - size.width() / 2, kTop + 1 - size.height() / 2), size), thumb);
}

void CSliderVolume::enterEvent(QEnterEvent* event) {
  m_bHover = true;
  update();
  QSlider::enterEvent(event);
}

void CSliderVolume::leaveEvent(QEvent* event) {
  m_bHover = false;
  update();
  QSlider::leaveEvent(event);
}

void CSliderVolume::ApplyMouse(int x, bool notifyUnchanged) {
  const int track = TrackWidth();
  const int64_t span = int64_t{maximum()} - minimum();
  const int clamped = std::clamp(x - kLeft, 0, track);
  // For example, width 100 gives a track of 82. x 48 lies 41 into the track, and 100 * 41 / 82 =
  // 50. A zero-width track maps every x to the minimum.
  const int level = track > 0 ? static_cast<int>(ui::DivideRoundHalfUp(span * clamped, track) + minimum()) : minimum();
  // A press passes true, so clicking at the current level still posts, and the parent hears of
  // every press.
  if (level == value() && !notifyUnchanged) return;
  setValue(level);
  if (QWidget* parent = parentWidget())
    PostWindowMessage(parent, msg::kHScroll, msg::MakeScrollParam(msg::kSbThumbTrack, value()),
                      reinterpret_cast<intptr_t>(this));
  update();
}

void CSliderVolume::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_bPressed = true;
  ApplyMouse(static_cast<int>(event->position().x()), true);
}

void CSliderVolume::mouseMoveEvent(QMouseEvent* event) {
  // Without mouse tracking of a press, plain hovering never changes the level.
  if (m_bPressed) ApplyMouse(static_cast<int>(event->position().x()), false);
}

void CSliderVolume::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_bPressed = false;
  update();
}

void CSliderVolume::wheelEvent(QWheelEvent* event) { event->ignore(); }
void CSliderVolume::keyPressEvent(QKeyEvent* event) { event->ignore(); }

}  // namespace kuvo
