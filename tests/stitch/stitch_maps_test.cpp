// Map building and the remap kernel: seam layout, the interpolated grid
// against exact evaluation, turned pictures, and exact values on flat input.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "stitch/remap.h"
#include "stitch/stitch_maps.h"
#include "tests/lens/lens_test_cameras.h"
#include "tests/stitch/remap_test_support.h"

namespace kuvo::stitch {
namespace {

// Position an entry stands for, in source pixels.
double PositionX(const MapEntry& e) { return e.x + e.x1 / 255.0; }
// Rows work the same way as columns: e.y is whole source pixels and e.y1 is 255ths of one, so y =
// 10 with y1 = 51 stands for 10.2.
double PositionY(const MapEntry& e) { return e.y + e.y1 / 255.0; }

TEST(DualFisheyeMapsTest, SeamsOfA3840FrameAt200Degrees) {
  StitchMaps maps;
  ASSERT_EQ(BuildDualFisheyeMaps(test::DualCamera(4, 1.0f, 200.0f), 3840, 1920, 0, {}, &maps), 0);
  EXPECT_EQ(maps.width, 3840);
  EXPECT_EQ(maps.height, 1920);
  ASSERT_EQ(maps.luma.bands.size(), 2u);  // N = 2132: overlap 212, blend 48
  // Each 48-wide band is centred on a quarter of the width: 936 + 24 = 960 and 2856 + 24 = 2880,
  // the two 1920 apart.
  EXPECT_EQ(maps.luma.bands[0].x, 936);
  EXPECT_EQ(maps.luma.bands[1].x, 2856);
  for (const BlendBand& band : maps.luma.bands) {
    EXPECT_EQ(band.width, 48);
    EXPECT_EQ(band.height, 1920);
    // The checked weights match column * 255 / 48 rounded down: column 16 gives 85 and column 47
    // gives 249, so the weight rises from 0 across the band.
    EXPECT_EQ(band.weights.front(), 0);
    EXPECT_EQ(band.weights[16], 85);
    EXPECT_EQ(band.weights.back(), 249);
  }
  ASSERT_EQ(maps.chroma.bands.size(), 2u);
  // Chroma is half resolution in each direction: the band starts at 936 / 2 with half the width,
  // and chroma column 1 takes the weight of luma column 2.
  EXPECT_EQ(maps.chroma.bands[0].x, 468);
  EXPECT_EQ(maps.chroma.bands[0].width, 24);
  EXPECT_EQ(maps.chroma.bands[0].weights[1], maps.luma.bands[0].weights[2]);

  // Lens A fills the middle, lens B the outer parts and its own half.
  const MapEntry& centre = maps.luma.entries[960 * 3840 + 1920];
  // An x below 1920 means the sample comes from the left half of the 3840-wide source; the
  // position bounds allow 1.5 source pixels either way.
  EXPECT_LT(centre.x, 1920);
  EXPECT_NEAR(PositionX(centre), 478.5 * 2, 1.5);
  EXPECT_NEAR(PositionY(centre), 481.25 * 2, 1.5);
  EXPECT_GE(maps.luma.entries[960 * 3840 + 10].x, 1920);
  EXPECT_GE(maps.luma.entries[960 * 3840 + 3830].x, 1920);
  // Narrower lenses: no overlap, no band.
  ASSERT_EQ(BuildDualFisheyeMaps(test::DualCamera(4, 1.0f, 178.0f), 960, 480, 0, {}, &maps), 0);
  // The same maps object is reused, so this passes only if the build drops the two bands left from
  // the 200-degree run.
  EXPECT_TRUE(maps.luma.bands.empty());
}

TEST(DualFisheyeMapsTest, GridInterpolationStaysCloseToExactEvaluation) {
  // Each value is the first argument to DualCamera; SCOPED_TRACE tags any failure with the one in
  // use.
  for (int model : {2, 700, 1000}) {
    SCOPED_TRACE(model);
    DoubleFisheyeCameraPara para = test::DualCamera(model, 1.0f, 200.0f);
    test::AddSeamSegments(&para);  // bends lens B: cells get refined
    StitchMaps exact, fast;
    // Both builds take the same camera and size; only the options argument differs, {1, 0} for the
    // exact map and {} for the default grid.
    ASSERT_EQ(BuildDualFisheyeMaps(para, 1920, 960, 0, {1, 0}, &exact), 0);
    ASSERT_EQ(BuildDualFisheyeMaps(para, 1920, 960, 0, {}, &fast), 0);
    double worst = 0, sum = 0;
    for (size_t i = 0; i < exact.luma.size(); ++i) {
      const double d = std::hypot(PositionX(exact.luma.entries[i]) - PositionX(fast.luma.entries[i]),
                                  PositionY(exact.luma.entries[i]) - PositionY(fast.luma.entries[i]));
      worst = std::max(worst, d);
      sum += d;
    }
    // Distances are in source pixels per luma entry: the mean must stay under 0.03, while a single
    // entry may be off by up to 0.35.
    EXPECT_LT(sum / exact.luma.size(), 0.03);
    EXPECT_LT(worst, 0.35);
  }
}

// The output takes the map's size, not the source's, so turned maps yield turned planes.
Planes Remapped(const StitchMaps& maps, const Planes& source) {
  Planes out(maps.width, maps.height);
  RemapFrame(maps, source.Source(), out.Destination(), 2);
  return out;
}

TEST(RemapTest, TurnedMapsMakeTheTurnedPicture) {
  Planes source(640, 320);
  std::mt19937 random(7);
  // Random bytes make any pixel landing in the wrong place change the comparison.
  for (auto& plane : source.p)
    for (auto& v : plane) v = static_cast<uint8_t>(random());
  DoubleFisheyeCameraPara dual = test::DualCamera(700, 1.0f, 195.0f);
  test::AddSeamSegments(&dual);
  SingleFisheyeCameraPara single{};
  single.stPfCenter = {960, 540, 700};
  for (bool isDual : {true, false}) {
    SCOPED_TRACE(isDual ? "dual" : "single");
    StitchMaps upright;
    ASSERT_EQ(isDual ? BuildDualFisheyeMaps(dual, 640, 320, 0, {}, &upright)
                     : BuildSingleFisheyeMaps(single, 640, 320, 0, {}, &upright), 0);
    const Planes reference = Remapped(upright, source);
    for (int rotation : {90, 180, 270}) {
      SCOPED_TRACE(rotation);
      StitchMaps turned;
      ASSERT_EQ(isDual ? BuildDualFisheyeMaps(dual, 640, 320, rotation, {}, &turned)
                       : BuildSingleFisheyeMaps(single, 640, 320, rotation, {}, &turned), 0);
      // A quarter turn swaps the sides: 640 x 320 becomes 320 wide, while 180 keeps 640.
      EXPECT_EQ(turned.width, rotation == 180 ? 640 : 320);
      const Planes out = Remapped(turned, source);
      EXPECT_TRUE(TurnedEquals(reference.p[0], 640, 320, out.p[0], rotation));
      // The chroma planes are half size, 320 x 160, and must turn the same way as luma.
      for (int c = 1; c < 3; ++c) EXPECT_TRUE(TurnedEquals(reference.p[c], 320, 160, out.p[c], rotation));
    }
  }
  StitchMaps none;
  // A rotation that is not a multiple of 90 is refused with the code 0x8001 rather than 0.
  EXPECT_EQ(BuildDualFisheyeMaps(dual, 640, 320, 45, {}, &none), 0x8001);
}

TEST(RemapTest, FlatPicturesStayFlatAcrossLensesAndSeams) {
  Planes source(960, 480);
  std::fill(source.p[0].begin(), source.p[0].end(), 255);
  std::fill(source.p[1].begin(), source.p[1].end(), 128);
  std::fill(source.p[2].begin(), source.p[2].end(), 77);
  StitchMaps maps;
  ASSERT_EQ(BuildDualFisheyeMaps(test::DualCamera(700), 960, 480, 0, {}, &maps), 0);
  const Planes out = Remapped(maps, source);
  // Each range leaves out the last kRemapReadSlack bytes of a plane, which are not part of the
  // picture.
  auto range = [&](int c) { return std::make_pair(out.p[c].begin(), out.p[c].end() - kRemapReadSlack); };
  // No byte can exceed 255, so checking the minimum alone proves luma stays flat; 128 needs both
  // ends checked.
  EXPECT_EQ(*std::min_element(range(0).first, range(0).second), 255);
  EXPECT_EQ(*std::max_element(range(1).first, range(1).second), 128);
  EXPECT_EQ(*std::min_element(range(1).first, range(1).second), 128);
  EXPECT_EQ(*std::min_element(range(2).first, range(2).second), 77);
}

TEST(SingleFisheyeMapsTest, RowsBeyondTheCircleAreBlackAndNothingIsReadOutside) {
  SingleFisheyeCameraPara para{};
  para.stPfCenter = {960.7f, 540.9f, 520.0f};  // 4:3 frame: 240 pixels off the left
  StitchMaps maps;
  ASSERT_EQ(BuildSingleFisheyeMaps(para, 1440, 1080, 0, {}, &maps), 0);
  EXPECT_EQ(maps.width, 1440);
  EXPECT_EQ(maps.height, 720);
  // Row i looks at i * 0.25 degrees from the axis; the circle ends at 95.
  const double step = 360.0 / 1440;
  for (int row = 0; row < 720; ++row) {
    const bool empty = maps.luma.entries[static_cast<size_t>(row) * 1440].x == kEmptyEntry;
    // With 0.25 degrees a row, 94.9 / 0.25 = 379.6 and 95.1 / 0.25 = 380.4: rows up to 379 must be
    // filled, rows from 381 must be empty, and row 380 is not checked.
    if (row * step < 94.9) {
      EXPECT_FALSE(empty) << row;
    }
    if (row * step > 95.1) {
      EXPECT_TRUE(empty) << row;
    }
  }
  // Row 0 is the circle's centre: (720, 540) at every column.
  EXPECT_EQ(maps.luma.entries[5].x, 720);
  EXPECT_EQ(maps.luma.entries[5].y, 540);
  for (size_t i = 0; i < maps.luma.size(); ++i) {
    if (const MapEntry& e = maps.luma.entries[i]; e.x != kEmptyEntry) {
      // The limits sit one below the last column and row, so even a read of the next pixel stays
      // inside 1440 x 1080.
      ASSERT_TRUE(e.x <= 1438 && e.y <= 1078);
    }
  }
  for (size_t i = 0; i < maps.chroma.size(); ++i) {
    if (const MapEntry& e = maps.chroma.entries[i]; e.x != kEmptyEntry) {
      // Chroma entries have no fraction and stay within 718 x 538 of the 720 x 540 chroma plane.
      ASSERT_TRUE(e.x <= 718 && e.y <= 538 && e.x1 == 0 && e.y1 == 0);
    }
  }

  Planes source(1440, 1080);
  std::fill(source.p[0].begin(), source.p[0].end(), 200);
  std::fill(source.p[1].begin(), source.p[1].end(), 90);
  std::fill(source.p[2].begin(), source.p[2].end(), 160);
  const Planes out = Remapped(maps, source);
  // Row 0 lies inside the circle, so it copies the flat source values.
  EXPECT_EQ(out.p[0][0], 200);
  EXPECT_EQ(out.p[1][0], 90);
  // Past the circle, luma is 0 and chroma 128 (row 359 of the 360-row chroma plane).
  EXPECT_EQ(out.p[0][719 * 1440 + 3], 0);  // beyond the circle
  EXPECT_EQ(out.p[1][359 * 720 + 3], 128);
}

}  // namespace
}  // namespace kuvo::stitch
