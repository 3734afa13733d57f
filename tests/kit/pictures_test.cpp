// The compiled-in pictures: every named one exists at 1x and 2x, the 2x one
// is taken on a high-DPI screen at the same logical size, and a missing
// number leaves the caller's picture alone.
#include <gtest/gtest.h>

#include <set>

#include "ui/kit/button_ex.h"
#include "ui/kit/png_ids.h"
#include "ui/kit/png_resource.h"

namespace kuvo::ui {
namespace {

// Collects every single picture id together with the normal, hover, pressed and disabled id of
// each button set.
std::vector<int> AllIds() {
  std::vector<int> ids(std::begin(png::kAllSinglePictures), std::end(png::kAllSinglePictures));
  for (const png::ButtonImages& set : png::kAllButtonSets)
    for (int id : {set.normal, set.hover, set.pressed, set.disabled}) ids.push_back(id);
  return ids;
}

TEST(Pictures, EveryNamedPictureExistsAtBothScalesWithTheSameLogicalSize) {
  const std::vector<int> ids = AllIds();
  // A duplicated id would shrink the set, so a smaller set size means a number is named twice.
  EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size()) << "a number is named twice";
  for (int id : ids) {
    SetPictureScaleForTesting(1);
    QImage small;
    // LoadPngResource returns 1 when the picture was found, and it must hold pixels.
    ASSERT_EQ(LoadPngResource(id, &small), 1) << id;
    ASSERT_FALSE(small.isNull()) << id;
    EXPECT_EQ(small.devicePixelRatio(), 1.0);
    SetPictureScaleForTesting(2);
    const QImage large = LoadPngImage(id);
    ASSERT_FALSE(large.isNull()) << id;
    EXPECT_EQ(large.devicePixelRatio(), 2.0) << id;
    // The 2x picture has twice the pixels of the 1x one, but with ratio 2 its logical size is the
    // same.
    EXPECT_EQ(large.size(), small.size() * 2) << id;
    EXPECT_EQ(LogicalSize(large), LogicalSize(small)) << id;
  }
  SetPictureScaleForTesting(0);
  // The sizes the controls' geometry relies on.
  EXPECT_EQ(LogicalSize(LoadPngImage(png::kSeekThumb)), QSizeF(26, 18));
  EXPECT_EQ(LogicalSize(LoadPngImage(png::kRangeTrack)), QSizeF(966, 18));
  EXPECT_EQ(LogicalSize(LoadPngImage(png::kRangeMarker)), QSizeF(3, 18));
  EXPECT_EQ(LogicalSize(LoadPngImage(png::kMenuBackground)), QSizeF(171, 200));
}

// A 30 by 30 button drawn into a 60 by 60 image with ratio 2 must match the 2x picture exactly,
// pixel for pixel.
TEST(Pictures, OnAHighDpiScreenAButtonDrawsTheTwiceLargePicturePixelForPixel) {
  SetPictureScaleForTesting(2);
  CButtonEx button;
  button.SetImages(png::kClose);
  button.resize(30, 30);
  EXPECT_EQ(button.sizeHint(), QSize(30, 30));
  QImage drawn(60, 60, QImage::Format_ARGB32_Premultiplied);
  drawn.setDevicePixelRatio(2);
  drawn.fill(Qt::transparent);
  button.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
  QImage large = LoadPngImage(png::kClose.normal);
  SetPictureScaleForTesting(0);
  // Both ratios are set to 1 so the two images differ in nothing but their pixels and format, and
  // the format is matched by the conversion.
  large.setDevicePixelRatio(1);
  drawn.setDevicePixelRatio(1);
  EXPECT_EQ(drawn, large.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST(Pictures, AMissingNumberReturnsZeroAndLeavesThePictureAlone) {
  QImage kept(4, 4, QImage::Format_ARGB32);
  kept.fill(Qt::red);
  // An unknown id returns 0 and leaves the caller's image untouched in both size and pixels.
  EXPECT_EQ(LoadPngResource(99999, &kept), 0);
  EXPECT_EQ(kept.size(), QSize(4, 4));
  EXPECT_EQ(kept.pixelColor(1, 1), QColor(Qt::red));
  EXPECT_TRUE(LoadPngImage(99999).isNull());
  EXPECT_FALSE(ProgramIcon().isNull());
  // The program icon is expected to offer seven sizes.
  EXPECT_EQ(ProgramIcon().availableSizes().size(), 7);
}

}  // namespace
}  // namespace kuvo::ui
