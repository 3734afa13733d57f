// CRangeSlider: value/pixel rules, grabbing a thumb or the band, the bounds
// never crossing, the notifications and the drawn band and marker.
#include <QTest>

#include <gtest/gtest.h>

#include "kit_test_support.h"
#include "message_recorder.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/kit_messages.h"
#include "ui/kit/range_geometry.h"
#include "ui/kit/range_slider.h"

namespace kuvo {
namespace {

TEST(RangeGeometry, ValuesAndPixelsRoundHalfUpAtBothEnds) {
  // W = 266, T = 13: a 240-pixel track from x = 13 to x = 253.
  struct Case {
    int value, pixel;
  };
  for (const Case c : {Case{0, 13}, Case{100, 253}, Case{50, 133}, Case{1, 15}, Case{-10, -11}, Case{110, 277}}) {
    EXPECT_EQ(ui::RangePixelOfValue(c.value, 0, 100, 266, 13), c.pixel) << c.value;
  }
  struct Back {
    int pixel, value;
  };
  // 19 -> 2.5 rounds up to 3; 7 -> -2.5 rounds up to -2; 0 -> -5.42 -> -5.
  for (const Back b : {Back{13, 0}, Back{253, 100}, Back{133, 50}, Back{19, 3}, Back{7, -2}, Back{0, -5},
                       Back{266, 105}, Back{134, 50}}) {
    EXPECT_EQ(ui::RangeValueAtPixel(b.pixel, 0, 100, 266, 13), b.value) << b.pixel;
  }
  EXPECT_EQ(ui::RangePixelOfValue(5, 7, 7, 266, 13), 13);      // empty span
  EXPECT_EQ(ui::RangeValueAtPixel(100, 0, 100, 26, 13), 0);    // no track
  EXPECT_EQ(ui::DivideRoundHalfUp(-5, 2), -2);
  EXPECT_EQ(ui::DivideRoundHalfUp(5, 2), 3);
  EXPECT_EQ(ui::DivideRoundHalfUp(-7, 2), -3);
}

class RangeSliderTest : public testing::Test {
 protected:
  void SetUp() override {
    parent_.resize(300, 40);
    slider_ = new CRangeSlider(&parent_, 1234);
    slider_->setGeometry(0, 10, 266, 20);
    parent_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent_));
  }
  void Press(int x) { QTest::mousePress(slider_, Qt::LeftButton, {}, QPoint(x, 10)); }
  void Move(int x) {
    QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), slider_->mapToGlobal(QPointF(x, 10)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(slider_, &move);
  }
  void Release(int x) { QTest::mouseRelease(slider_, Qt::LeftButton, {}, QPoint(x, 10)); }
  std::vector<intptr_t> Notifications() {
    std::vector<intptr_t> out;
    for (const kittest::Recorded& r : parent_.Take()) {
      EXPECT_EQ(r.msg, msg::kRangeSliderChanged);
      EXPECT_EQ(r.wParam, 1234u);
      out.push_back(r.lParam);
    }
    return out;
  }
  kittest::MessageRecorder parent_;
  CRangeSlider* slider_ = nullptr;
};

TEST_F(RangeSliderTest, ThumbsAreDraggedAndNeverCrossEachOther) {
  struct Case {
    const char* name;
    int lower, upper, press, move;
    int expectLower, expectUpper;
    std::vector<intptr_t> notes;
  };
  // lower 20 at x 61, upper 60 at x 157.
  const Case cases[] = {
      {"lower right by 24 px", 20, 60, 55, 79, 30, 60, {0, 0}},
      {"lower onto upper", 20, 60, 55, 250, 59, 60, {0, 0}},
      {"lower below min", 20, 60, 55, -50, 0, 60, {0, 0}},
      {"upper left by 24 px", 20, 60, 160, 136, 20, 50, {1, 1}},
      {"upper onto lower", 20, 60, 160, 0, 20, 21, {1, 1}},
      {"upper above max", 20, 60, 160, 400, 20, 100, {1, 1}},
      {"outside both thumbs and the band", 20, 60, 20, 200, 20, 60, {}},
  };
  for (const Case& c : cases) {
    slider_->SetRange(c.lower, c.upper);
    Press(c.press);
    Move(c.move);
    Release(c.move);
    EXPECT_EQ(slider_->GetLower(), c.expectLower) << c.name;
    EXPECT_EQ(slider_->GetUpper(), c.expectUpper) << c.name;
    EXPECT_EQ(Notifications(), c.notes) << c.name;
  }
}

TEST_F(RangeSliderTest, AClickOnTheBandPicksAPositionAndABoundWhenOnIt) {
  slider_->SetRange(20, 60);  // x 61 .. 157
  struct Case {
    int press, release, clicked;
  };
  // 109 -> 40; 62 -> 20.4, on the lower bound; 156 -> 59.6 rounds to 60, the upper bound;
  // a release beyond the band is held to the bound.
  for (const Case c : {Case{109, 109, 40}, Case{62, 62, 20}, Case{156, 156, 60}, Case{100, 30, 20},
                       Case{100, 250, 60}}) {
    Press(c.press);
    Release(c.release);
    EXPECT_EQ(slider_->GetClicked(), c.clicked) << c.press;
    EXPECT_EQ(Notifications(), std::vector<intptr_t>{2}) << c.press;
    EXPECT_EQ(slider_->GetLower(), 20);
    EXPECT_EQ(slider_->GetUpper(), 60);
  }
  // Exactly on the lower pixel: neither a thumb nor the band.
  Press(61);
  Release(61);
  EXPECT_TRUE(Notifications().empty());
}

TEST_F(RangeSliderTest, PaintingNormalisesAndDrawsBandAndMarker) {
  slider_->SetMinMax(100, 0);
  slider_->SetRange(60, 20);
  EXPECT_EQ(slider_->GetMin(), 0);
  EXPECT_EQ(slider_->GetMax(), 100);
  EXPECT_EQ(slider_->GetLower(), 20);
  EXPECT_EQ(slider_->GetUpper(), 60);
  slider_->SetMarker(60);  // at the upper bound: drawn left of its pixel
  const QImage drawn = kittest::RenderWidget(slider_);
  const QColor accent(13, 85, 231), marker(0xff, 0xc8, 0x3d);
  EXPECT_EQ(drawn.pixelColor(109, 9), accent);     // inside the band
  EXPECT_NE(drawn.pixelColor(30, 9), accent);      // left of the lower thumb
  EXPECT_NE(drawn.pixelColor(200, 9), accent);     // right of the upper thumb
  EXPECT_EQ(drawn.pixelColor(155, 9), marker);     // 157 - 3 .. 157
  EXPECT_NE(drawn.pixelColor(158, 9), marker);
  slider_->SetMarker(40);
  EXPECT_EQ(kittest::RenderWidget(slider_).pixelColor(110, 9), marker);  // 109 .. 111
}

TEST_F(RangeSliderTest, DisabledDrawsTrackBandThumbsAndMarkerInTheKitsDisabledLook) {
  slider_->SetRange(20, 60);  // lower thumb x 48 .. 61, band to x 157
  slider_->SetMarker(30);     // x 85 .. 87
  const QColor accent(13, 85, 231), marker(0xff, 0xc8, 0x3d);
  const QImage live = kittest::RenderWidget(slider_);
  slider_->setEnabled(false);
  const QImage dead = kittest::RenderWidget(slider_);
  struct Case {
    const char* what;
    QPoint at;
    QColor enabled, disabled;  // disabled invalid: only dimmer than enabled
  };
  // The disabled faces' colours of the skin: glyph 5d646b, face 272b30, edge 2f353b.
  const Case cases[] = {
      {"band", {109, 9}, accent, ui::kLookDisabledText},
      {"lower thumb's face", {50, 10}, QColor(0xe9, 0xed, 0xf2), QColor(0x27, 0x2b, 0x30)},
      {"upper thumb's face", {168, 10}, QColor(0xe9, 0xed, 0xf2), QColor(0x27, 0x2b, 0x30)},
      {"track", {20, 9}, QColor(0x59, 0x61, 0x6a), QColor(0x2f, 0x35, 0x3b)},
      {"marker", {86, 9}, marker, QColor()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(live.pixelColor(c.at), c.enabled) << c.what;
    if (c.disabled.isValid()) {
      EXPECT_EQ(dead.pixelColor(c.at), c.disabled) << c.what;
    } else {
      EXPECT_LT(qGray(dead.pixel(c.at)), qGray(live.pixel(c.at)) - 40) << c.what;
    }
  }
  EXPECT_EQ(kittest::CountColor(dead, accent.rgb()), 0);
  // Nor does it take the mouse: a drag leaves the range as it was.
  Press(55);
  Move(120);
  Release(120);
  EXPECT_EQ(slider_->GetLower(), 20);
  EXPECT_TRUE(Notifications().empty());
}

}  // namespace
}  // namespace kuvo
