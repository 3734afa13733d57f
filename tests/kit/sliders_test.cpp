// The seek bar and the volume bar: messages while dragging and at release,
// the drawn thumb and played part, the thumb hiding after the pointer left.
#include <QTest>

#include <gtest/gtest.h>

#include "kit_test_support.h"
#include "message_recorder.h"
#include "ui/kit/kit_messages.h"
#include "ui/kit/png_ids.h"
#include "ui/kit/slider_ctrl_ex.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/slider_volume.h"

namespace kuvo {
namespace {

using kittest::Recorded;

// One horizontal-scroll notification reduced to its scroll code and position; the defaulted ==
// lets whole vectors of them be compared with EXPECT_EQ.
struct Scroll {
  uint32_t code;
  int position;
  bool operator==(const Scroll&) const = default;
};

// Drains the recorder with Take, so each call sees only the messages posted since the last one.
// Every message must be kHScroll and carry the sending slider in lParam, and both code and
// position are unpacked from wParam.
std::vector<Scroll> Scrolls(kittest::MessageRecorder& parent, const QObject* from) {
  std::vector<Scroll> out;
  for (const Recorded& r : parent.Take()) {
    EXPECT_EQ(r.msg, msg::kHScroll);
    EXPECT_EQ(r.lParam, reinterpret_cast<intptr_t>(from));
    out.push_back({msg::ScrollCode(r.wParam), msg::ScrollPosition(r.wParam)});
  }
  return out;
}

// Lets gtest print a Scroll in a failure message, for example {code,position}.
std::ostream& operator<<(std::ostream& os, const Scroll& s) { return os << "{" << s.code << "," << s.position << "}"; }

TEST(SeekSlider, PostsThumbTrackWhileDraggingAndThumbPositionOnceAtRelease) {
  constexpr uint32_t T = msg::kSbThumbTrack, P = msg::kSbThumbPosition;
  struct Step {
    char what;  // p press, m move, r release
    int x;
  };
  struct Case {
    const char* name;
    int start;
    std::vector<Step> steps;
    std::vector<Scroll> expected;
  };
  // On the 200-pixel slider the expected positions are half the x, rounded: 101 gives 51. A press
  // or move to the current position posts nothing, so "click where the thumb is" posts no thumb
  // position at release either. In "changed and dragged back" the release at 50 first tracks back
  // to 25 and then posts 25 as the final position.
  const Case cases[] = {
      {"drag", 0, {{'p', 50}, {'m', 100}, {'m', 100}, {'m', 101}, {'r', 101}}, {{T, 25}, {T, 50}, {T, 51}, {P, 51}}},
      {"click where the thumb is", 25, {{'p', 50}, {'r', 50}}, {}},
      {"changed and dragged back", 25, {{'p', 50}, {'m', 90}, {'r', 50}}, {{T, 45}, {T, 25}, {P, 25}}},
      {"past the right end", 0, {{'p', 150}, {'m', 250}, {'r', 300}}, {{T, 75}, {T, 100}, {P, 100}}},
      {"past the left end", 50, {{'p', -40}, {'r', -80}}, {{T, 0}, {P, 0}}},
  };
  // A fresh parent and slider per case keeps recorded messages and drag state from leaking between
  // cases.
  for (const Case& c : cases) {
    kittest::MessageRecorder parent;
    parent.resize(240, 40);
    // Owned by the parent through Qt's parent-child link and deleted with it at the end of the
    // iteration.
    auto* slider = new CSliderCtrlEx(&parent);
    slider->setGeometry(10, 10, 200, 16);
    // SetPos posts no kHScroll: the empty expectation of the second case depends on it.
    slider->SetPos(c.start);
    parent.show();
    // Waits for exposure so the synthetic mouse events reach a shown widget.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    for (const Step& s : c.steps) {
      // y 8 is the vertical middle of the 16-pixel-high slider.
      const QPoint at(s.x, 8);
      if (s.what == 'p') QTest::mousePress(slider, Qt::LeftButton, {}, at);
      if (s.what == 'm') {
        // The buttons argument marks the left button as held, which is what a move during a drag
        // carries; the button argument itself is NoButton.
        QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(slider, &move);
      }
      if (s.what == 'r') QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    }
    EXPECT_EQ(Scrolls(parent, slider), c.expected) << c.name;
  }
}

TEST(SeekSlider, DrawnPositionFollowsTheMouseWhileDraggingClampedToTheBar) {
  kittest::MessageRecorder parent;
  auto* slider = new CSliderCtrlEx(&parent);
  slider->setGeometry(0, 0, 200, 16);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(60, 8));
  EXPECT_TRUE(slider->IsDragging());
  // -30 and 260 lie off the bar and clamp to 0 and 200. At 133 the drawn pixel is exactly 133,
  // even though the position there, 67 when rounded, would place it at 134.
  for (int x : {-30, 0, 133, 200, 260}) {
    QMouseEvent move(QEvent::MouseMove, QPointF(x, 8), slider->mapToGlobal(QPointF(x, 8)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(slider, &move);
    EXPECT_EQ(slider->PositionPixel(), std::clamp(x, 0, 200)) << x;
  }
  // The release at 100 ends the drag and leaves the thumb drawn at that pixel.
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(100, 8));
  EXPECT_FALSE(slider->IsDragging());
  EXPECT_EQ(slider->PositionPixel(), 100);
}

// The bar as the rules draw it: background, track, played part, thumb.
QImage ExpectedSeekBar(int width, int played, int thumbX, bool thumb) {
  QImage image(width, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(49, 55, 61));
  QPainter p(&image);
  // A two-pixel track on rows 7 and 8 of the 16-pixel bar.
  p.fillRect(QRect(0, 7, width, 2), QColor(0x59, 0x61, 0x6a));  // the track picture's colour
  // The played part overdraws the track from x 0 up to the played pixel.
  p.fillRect(QRect(0, 7, played, 2), QColor(13, 85, 231));
  if (thumb) {
    const QImage t = ui::LoadPngImage(png::kSeekThumb);
    // The thumb picture is drawn one pixel above the top edge, at the size ui::LogicalSize gives
    // it.
    ui::DrawPicture(p, QRectF(QPointF(thumbX, -1), ui::LogicalSize(t)), t);
  }
  return image;
}

TEST(SeekSlider, ThumbShowsOnHoverAtItsPlaceAndHidesTwoSecondsAfterLeave) {
  struct Case {
    int value;
    int played, thumbX;
  };
  // 200 wide: position 50 -> x 100, thumb at 89; 97 -> 194, within 8 of the end: thumb at 180.
  const Case cases[] = {{50, 100, 89}, {97, 194, 180}, {0, 0, -11}};
  // The last case shows the thumb is not clamped at the left end: value 0 puts it at -11, partly
  // off the bar.
  for (const Case& c : cases) {
    // Never shown; RenderWidget draws it offscreen.
    CSliderCtrlEx slider;
    slider.resize(200, 16);
    slider.SetPos(c.value);
    // Before any enter event the thumb is hidden, and the picture has only the track and played
    // part.
    EXPECT_FALSE(slider.IsThumbVisible());
    EXPECT_TRUE(kittest::SamePixels(kittest::RenderWidget(&slider), ExpectedSeekBar(200, c.played, 0, false)));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&slider, &enter);
    EXPECT_TRUE(slider.IsThumbVisible());
    EXPECT_TRUE(kittest::SamePixels(kittest::RenderWidget(&slider), ExpectedSeekBar(200, c.played, c.thumbX, true)))
        << c.value;
  }
  // A fresh slider so that only the leave-to-hide delay is timed.
  CSliderCtrlEx slider;
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&slider, &enter);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&slider, &leave);
  // Right after the leave the thumb is still shown: hiding is delayed.
  EXPECT_TRUE(slider.IsThumbVisible());
  QElapsedTimer clock;
  clock.start();
  // Waits up to 15 s for the hide, then requires at least 1900 ms to have passed, which leaves 100
  // ms of slack below two seconds for timer jitter.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !slider.IsThumbVisible(); }, 15000));
  EXPECT_GE(clock.elapsed(), 1900);
}

TEST(VolumeSlider, PressAndDragSetTheLevelAndNotifyTheParent) {
  kittest::MessageRecorder parent;
  auto* slider = new CSliderVolume(&parent);
  slider->SetSkin();
  slider->setRange(0, 80);
  slider->SetPos(50);
  slider->setGeometry(0, 0, 98, 24);  // track 80 pixels from x = 7
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  // With range 0..80 on an 80-pixel track one unit is one pixel, so level 50 lies at 7 + 50 = 57.
  EXPECT_EQ(slider->LevelPixel(), 57);
  // x 27 is 20 pixels into the track, giving the first thumb-track message, 20.
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(27, 12));
  // x 200 is past the track end, so the level clamps to 80.
  QMouseEvent move(QEvent::MouseMove, QPointF(200, 12), slider->mapToGlobal(QPointF(200, 12)), Qt::NoButton,
                   Qt::LeftButton, {});
  QCoreApplication::sendEvent(slider, &move);
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(200, 12));
  // Unlike the seek slider, the release adds no kSbThumbPosition message.
  const std::vector<Scroll> expected = {{msg::kSbThumbTrack, 20}, {msg::kSbThumbTrack, 80}};
  EXPECT_EQ(Scrolls(parent, slider), expected);
  EXPECT_EQ(slider->GetPos(), 80);
  // The level bar is drawn in the accent up to the level, the track after it.
  slider->SetPos(40);
  const QImage drawn = kittest::RenderWidget(slider);
  // Level 40 sits at x 47: x 20 lies before it and x 70 after it.
  EXPECT_EQ(drawn.pixelColor(20, 11), QColor(13, 85, 231));
  EXPECT_EQ(drawn.pixelColor(70, 13), QColor(49, 55, 61));
  // Disabled, the level is dim and no press moves it.
  slider->setEnabled(false);
  EXPECT_EQ(kittest::RenderWidget(slider).pixelColor(20, 11), ui::kLookDisabledText);
  // Enabled, a click at x 70 would set level 63; disabled, the level stays 40.
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(70, 12));
  EXPECT_EQ(slider->GetPos(), 40);
}

}  // namespace
}  // namespace kuvo
