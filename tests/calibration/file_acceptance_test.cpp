// The one rule for which files are shown and in which view modes: the
// player, the floating panel and the command line all follow it.
#include "calibration/file_acceptance.h"

#include <gtest/gtest.h>

#include "calibration/camera_types.h"
#include "calibration/spherical_metadata.h"

namespace kuvo {
namespace {

TEST(FileAcceptance, DecidesByCameraTypeFrameAndMarker) {
  struct Case {
    const char* name;
    int32_t type;
    int width, height;
    bool stitched;
    bool accepted, tables;
    ViewModeSet modes;
    int start;
    bool stitchedAsked;
  };
  const Case cases[] = {
      {"single fisheye", kCameraSingleFisheye, 1920, 1080, false, true, true, ViewModeSet::kFisheye, 3, false},
      {"dual fisheye", kCameraDualFisheye, 1920, 960, false, true, true, ViewModeSet::kPanorama, 2, false},
      {"dual fisheye, odd frame", kCameraDualFisheye, 1920, 1080, false, true, true, ViewModeSet::kPanorama, 2, false},
      {"type 512, 2:1", kCameraReportedHigh, 1920, 960, false, true, false, ViewModeSet::kPanorama, 2, false},
      {"type 512, 16:9", kCameraReportedHigh, 640, 360, false, true, false, ViewModeSet::kNone, 2, false},
      {"stitched 2:1", 0, 4096, 2048, true, true, false, ViewModeSet::kPanorama, 2, true},
      {"stitched, not 2:1", 0, 800, 600, true, true, false, ViewModeSet::kNone, 2, true},
      {"plain 2:1", 0, 1024, 512, false, false, false, ViewModeSet::kNone, 2, true},
      {"record unreadable", 1001, 1024, 512, false, false, false, ViewModeSet::kNone, 2, true},
      {"size unknown", 0, 0, 0, true, true, false, ViewModeSet::kNone, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool asked = false;
    const FileAcceptance a = DecideFileAcceptance(c.type, c.width, c.height, [&] {
      asked = true;
      return c.stitched;
    });
    EXPECT_EQ(a.bAccepted, c.accepted);
    EXPECT_EQ(a.bLensTables, c.tables);
    EXPECT_EQ(a.modes, c.modes);
    EXPECT_EQ(a.nStartMode, c.start);
    EXPECT_EQ(asked, c.stitchedAsked);  // the file is only read when the type does not decide
  }
}

TEST(FileAcceptance, ModeSetsHoldTheirThreeModes) {
  for (int mode = -1; mode <= 6; ++mode) {
    EXPECT_EQ(ModeInSet(ViewModeSet::kPanorama, mode), mode >= 0 && mode <= 2) << mode;
    EXPECT_EQ(ModeInSet(ViewModeSet::kFisheye, mode), mode >= 3 && mode <= 5) << mode;
    EXPECT_FALSE(ModeInSet(ViewModeSet::kNone, mode)) << mode;
  }
}

TEST(FileAcceptance, StillImagesByExtensionInAnyCase) {
  for (const char* still : {"a.jpg", "a.JPG", "/x/photo.jpeg", "P.JPEG", "/a.mp4/b.Jpg"}) {
    EXPECT_TRUE(IsStillImagePath(still)) << still;
  }
  // A bitmap is no photo the program opens: it goes the way of any file of
  // another kind, and is refused by its content.
  for (const char* video : {"a.mp4", "jpeg", ".jpegx", "a.jpg.mp4", "", "a.peg", "b.bmp", "/a.jpg/b.mov"}) {
    EXPECT_FALSE(IsStillImagePath(video)) << video;
  }
  EXPECT_FALSE(IsStillImagePath(nullptr));
}

}  // namespace
}  // namespace kuvo
