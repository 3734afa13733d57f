// The player's plain rules: frame sizes from padded decoder offers, names of
// the engine's own files, clock texts.
#include <gtest/gtest.h>

#include "engine/engine_file_names.h"
#include "engine/frame_size.h"
#include "ui/kit/time_text.h"

namespace kuvo {
namespace {

TEST(FrameSize, PaddedOffersBecomeThePictureOthersStayAsOffered) {
  struct Case {
    FrameSize offered;
    int width, height;
    FrameSize expected;
  } cases[] = {
      {{1920, 962}, 1920, 960, {1920, 960}},    // H.264 decoder padding
      {{3840, 1922}, 3840, 1920, {3840, 1920}},
      {{1920, 960}, 1920, 960, {1920, 960}},    // no padding
      {{1920, 960}, 0, 0, {1920, 960}},         // frame size unknown (no MediaInfo)
      {{1280, 720}, 1920, 960, {1280, 720}},    // smaller than the picture: not padding
      {{1920, 1080}, 1920, 960, {1920, 1080}},  // 120 more lines: a different picture
      {{1984, 960}, 1920, 960, {1984, 960}},    // 64 more columns: beyond padding
  };
  for (const Case& c : cases) {
    const FrameSize got = FitFrameToPicture(c.offered, c.width, c.height);
    EXPECT_EQ(got.width, c.expected.width) << c.offered.width << "x" << c.offered.height;
    EXPECT_EQ(got.height, c.expected.height) << c.offered.width << "x" << c.offered.height;
  }
}

TEST(EngineFileNames, UnpaddedUtcFields) {
  EXPECT_EQ(EngineSnapshotName({2026, 1, 2, 3, 4, 5, 6}), "2026_12_345_6.png");
  EXPECT_EQ(EngineSnapshotName({2026, 12, 5, 7, 45, 9, 123}), "2026_125_7459_123.png");
  EXPECT_EQ(EngineFileStem({2026, 12, 31, 23, 59, 59, 999}), "2026_1231_235959_999");
}

TEST(ClockText, HoursMinutesSeconds) {
  EXPECT_EQ(ui::FormatClock(0), "00:00:00");
  EXPECT_EQ(ui::FormatClock(3725000), "01:02:05");
  EXPECT_EQ(ui::FormatClock(3725999), "01:02:05");
  EXPECT_EQ(ui::FormatClock(360000000), "100:00:00");
  EXPECT_EQ(ui::FormatClock(59000), "00:00:59");
  // Tenths, cut like the seconds.
  EXPECT_EQ(ui::FormatClockTenths(0), "00:00:00.0");
  EXPECT_EQ(ui::FormatClockTenths(99), "00:00:00.0");
  EXPECT_EQ(ui::FormatClockTenths(1250), "00:00:01.2");
  EXPECT_EQ(ui::FormatClockTenths(3725999), "01:02:05.9");
}

}  // namespace
}  // namespace kuvo
