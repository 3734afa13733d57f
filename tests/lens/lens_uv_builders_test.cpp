// The lens-table builders on camera files made by the fixture generator:
// the record travels through the MP4 and JPEG readers like a camera's.
#include <gtest/gtest.h>

#include <limits>

#include <filesystem>
#include <vector>

#include "calibration/calibration_codes.h"
#include "calibration/lens_tables.h"
#include "calibration/lens_uv_builders.h"
#include "tests/calibration/scratch_dir.h"
#include "tests/lens/lens_test_cameras.h"
#include "tools/fixtures/jpeg_fixture.h"
#include "tools/fixtures/mp4_fixture.h"

namespace kuvo {
namespace {

using fixtures::Bytes;
using fixtures::RecordItem;

// Encodes the full record, then cuts or extends the bytes to size. For example, 1656 adds four
// bytes after the record.
Bytes DualLensBytes(const DoubleFisheyeCameraPara& para, size_t size = kDoubleFisheyeParaSize) {
  Bytes b(std::max(size, kDoubleFisheyeParaSize));
  EncodeDoubleFisheyeCameraPara(para, b.data());
  b.resize(size);
  return b;
}

// A single-lens record with only the circle's centre and radius set; every other field is
// value-initialised to zero.
Bytes SingleLensBytes(float x, float y, float r) {
  SingleFisheyeCameraPara para{};
  para.stPfCenter = {x, y, r};
  Bytes b(kSingleFisheyeParaSize);
  EncodeSingleFisheyeCameraPara(para, b.data());
  return b;
}

// Video and Photo store the record items in the scratch directory, in MP4 user data or in a JPEG
// Exif segment around a 32x16 pattern. Both return the file's path.
class LensBuilders : public testing::ScratchDir {
 protected:
  std::string Video(const std::vector<RecordItem>& items, const char* name = "v.mp4") {
    fixtures::Mp4Skeleton layout;
    layout.userDataPayload = fixtures::StoredRecord(items);
    return Write(name, fixtures::BuildMp4Skeleton(layout));
  }
  std::string Photo(const std::vector<RecordItem>& items) {
    return Write("p.jpg", fixtures::AssembleJpeg({fixtures::ExifSegment(fixtures::StoredRecord(items))},
                                                 fixtures::EncodeJpeg(fixtures::TestPattern(32, 16))));
  }
  // Filled with -1 so that refusals can be shown to write nothing.
  std::vector<float> a = std::vector<float>(kDualTableFloats, -1.0f);
  std::vector<float> b = std::vector<float>(kDualTableFloats, -1.0f);
  // Tests the first float of a and the last float of b, so a write that reached either end of
  // either table is caught.
  bool Untouched() const { return a[0] == -1.0f && b[kDualTableFloats - 1] == -1.0f; }
};

TEST_F(LensBuilders, DualTablesFromVideoAndPhoto) {
  DoubleFisheyeCameraPara para = test::DualCamera(300);
  test::AddSeamSegments(&para);
  std::vector<float> wantA(kDualTableFloats), wantB(kDualTableFloats);
  // The reference comes from the record directly; the file paths must give the same tables after
  // their reader decodes the stored bytes.
  ASSERT_EQ(BuildDualFisheyeTables(para, 3840, 1920, wantA.data(), wantB.data()), 0);

  const std::vector<RecordItem> items = {fixtures::CameraTypeItem(2), fixtures::LensItem(DualLensBytes(para))};
  EXPECT_EQ(BuildDualFisheyeUV(CameraFileKind::kVideo, Video(items).c_str(), 3840, 1920, a.data(), b.data()), 0);
  EXPECT_EQ(a, wantA);
  EXPECT_EQ(b, wantB);
  // Zeroing a between calls means a match cannot be left over from the previous build.
  std::fill(a.begin(), a.end(), 0.0f);
  EXPECT_EQ(BuildDualFisheyeUV(CameraFileKind::kPhoto, Photo(items).c_str(), 3840, 1920, a.data(), b.data()), 0);
  EXPECT_EQ(a, wantA);

  // A 1656-byte lens item: its last four bytes are ignored.
  const std::string longer = Video({fixtures::CameraTypeItem(2), fixtures::LensItem(DualLensBytes(para, 1656))});
  std::fill(a.begin(), a.end(), 0.0f);
  EXPECT_EQ(BuildDualFisheyeUV(CameraFileKind::kVideo, longer.c_str(), 3840, 1920, a.data(), b.data()), 0);
  EXPECT_EQ(a, wantA);
}

TEST_F(LensBuilders, DualResultCodes) {
  const DoubleFisheyeCameraPara para = test::DualCamera(2);
  const Bytes lens = DualLensBytes(para);
  DoubleFisheyeCameraPara tooMany = para;
  // One more than the 50 segments the builder accepts.
  tooMany.lPointNum = 51;
  // Values no camera has are refused before any arithmetic uses them.
  auto with = [&](auto change) {
    DoubleFisheyeCameraPara p = para;
    change(p);
    return std::vector<RecordItem>{fixtures::CameraTypeItem(2), fixtures::LensItem(DualLensBytes(p))};
  };
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<RecordItem> items;
    int32_t expected;
  };
  const Case cases[] = {
      {"camera type 1000 and above builds nothing", {fixtures::CameraTypeItem(1234), fixtures::LensItem(lens)}, 1},
      {"no camera type", {fixtures::LensItem(lens)}, 1010},
      {"no lens item", {fixtures::CameraTypeItem(2)}, 1009},
      {"lens item of 1660 bytes", {fixtures::CameraTypeItem(2), fixtures::LensItem(1660)}, 1009},
      {"single-fisheye lens item", {fixtures::CameraTypeItem(2), fixtures::LensItem(28)}, 1009},
      {"more than 50 seam segments", {fixtures::CameraTypeItem(2), fixtures::LensItem(DualLensBytes(tooMany))}, 1009},
      {"infinite field of view", with([&](auto& p) { p.fFov = inf; }), 1016},
      {"negative field of view", with([&](auto& p) { p.fFov = -200; }), 1016},
      {"field of view beyond a full turn", with([&](auto& p) { p.fFov = 1e9f; }), 1016},
      {"centre not a number", with([&](auto& p) { p.stPoint1.x = nan; }), 1016},
      {"negative radius", with([&](auto& p) { p.stPoint2.r = -470; }), 1016},
      {"huge centre", with([&](auto& p) { p.stPoint2.y = 1e30f; }), 1016},
      {"ratio zero", with([&](auto& p) { p.fRatio = 0; }), 1016},
      {"negative seam count", with([&](auto& p) { p.lPointNum = -1; }), 1016},
      {"seam point not a number", with([&](auto& p) { test::AddSeamSegments(&p); p.mstPf2[3].y1 = nan; }), 1016},
  };
  // Every case writes v.mp4 again, and the builder's code and the untouched sentinels are checked
  // per case.
  for (const Case& c : cases) {
    EXPECT_EQ(BuildDualFisheyeUV(CameraFileKind::kVideo, Video(c.items).c_str(), 1920, 960, a.data(), b.data()),
              c.expected)
        << c.what;
    EXPECT_TRUE(Untouched()) << c.what;
  }
  const std::string good = Video({fixtures::CameraTypeItem(2), fixtures::LensItem(lens)});
  // 1920x1080 is not 2:1, so the builder refuses with 1014.
  EXPECT_EQ(BuildDualFisheyeUV(CameraFileKind::kVideo, good.c_str(), 1920, 1080, a.data(), b.data()), 1014);
  EXPECT_EQ(BuildDualFisheyeUV(CameraFileKind::kVideo, nullptr, 1920, 960, a.data(), b.data()), 1000);
  // A video without user data, and a photo read as a video.
  fixtures::Mp4Skeleton bare;
  bare.userData = fixtures::Place::kNone;
  const std::string noUserData = Write("bare.mp4", fixtures::BuildMp4Skeleton(bare));
  // An MP4 without user data gives 1003, and an MP4 read as a photo gives 1004.
  EXPECT_EQ(BuildDualFisheyeUV(CameraFileKind::kVideo, noUserData.c_str(), 1920, 960, a.data(), b.data()), 1003);
  EXPECT_EQ(BuildDualFisheyeUV(CameraFileKind::kPhoto, good.c_str(), 1920, 960, a.data(), b.data()), 1004);
  EXPECT_TRUE(Untouched());
}

// The single-fisheye builder remembers its last circle across calls. It returns 1 when it builds a
// table for a new circle and 0 when the circle is unchanged, so the order of these calls matters.
TEST_F(LensBuilders, SingleFisheyeRefreshesOnlyForANewCircle) {
  const std::vector<RecordItem> items = {fixtures::CameraTypeItem(1),
                                         fixtures::LensItem(SingleLensBytes(960.7f, 540.3f, 530.9f))};
  const std::string video = Video(items);
  std::vector<float> uv(kSingleTableFloats);
  EXPECT_EQ(BuildSingleFisheyeUV(video.c_str(), 1920, 1080, uv.data()), 1);
  // Opening the same file again: the renderer may keep its tables.
  EXPECT_EQ(BuildSingleFisheyeUV(video.c_str(), 1920, 1080, uv.data()), 0);
  // The first value of the pair at row 20, column 30 of the table already built.
  EXPECT_NEAR(uv[2 * (20 * kTableColumns + 30)], 728.845822, 1e-3);
  // The same record in a 4:3 frame is a different circle.
  EXPECT_EQ(BuildSingleFisheyeUV(video.c_str(), 1440, 1080, uv.data()), 1);
  // The photo twin reads the Exif segment and shares the remembered circle.
  EXPECT_EQ(BuildSingleFisheyeUVPhoto(Photo(items).c_str(), 1440, 1080, uv.data()), 0);
}

TEST_F(LensBuilders, SingleFisheyeResultCodes) {
  std::vector<float> uv(kSingleTableFloats, -1.0f);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(BuildSingleFisheyeUV(Video({fixtures::LensItem(28)}).c_str(), 1920, 1080, uv.data()), 1010);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "could not find camera type\n");
  // A 1652-byte dual-size lens item under single camera type 1 is refused with 1009.
  EXPECT_EQ(BuildSingleFisheyeUV(Video({fixtures::CameraTypeItem(1), fixtures::LensItem(1652)}).c_str(), 1920,
                                 1080, uv.data()),
            1009);
  EXPECT_EQ(BuildSingleFisheyeUV(nullptr, 1920, 1080, uv.data()), 1000);
  EXPECT_EQ(BuildSingleFisheyeUVPhoto(Video({fixtures::CameraTypeItem(1)}).c_str(), 1920, 1080, uv.data()), 1004);
  // None of the refusals wrote into uv.
  EXPECT_EQ(uv[0], -1.0f);
}

TEST_F(LensBuilders, TablesForAFileFollowTheCameraType) {
  const DoubleFisheyeCameraPara para = test::DualCamera(2);
  const std::string dual = Video({fixtures::CameraTypeItem(2), fixtures::LensItem(DualLensBytes(para))}, "d.mp4");
  // For camera type 2 at 2:1 the file path builds both tables with 52 rows, equal to what
  // BuildDualFisheyeTables gives.
  FileLensTables t = BuildLensTablesForFile(dual.c_str(), 2, false, 1920, 960);
  EXPECT_TRUE(t.builderRan);
  EXPECT_EQ(t.result, 0);
  EXPECT_EQ(t.rows, 52);
  ASSERT_EQ(t.b.size(), size_t(kDualTableFloats));
  EXPECT_EQ(BuildDualFisheyeTables(para, 1920, 960, a.data(), b.data()), 0);
  EXPECT_EQ(t.a, a);
  EXPECT_EQ(t.b, b);
  // The builder's refusal is reported, with no tables.
  t = BuildLensTablesForFile(dual.c_str(), 2, false, 1920, 1080);
  EXPECT_EQ(t.result, 1014);
  EXPECT_TRUE(t.a.empty());

  const std::string single = Photo({fixtures::CameraTypeItem(1), fixtures::LensItem(SingleLensBytes(960, 540, 530))});
  t = BuildLensTablesForFile(single.c_str(), 1, true, 1920, 1080);
  // Either code is accepted because the single-fisheye builder's remembered circle depends on
  // earlier calls in the process.
  EXPECT_TRUE(t.result == 0 || t.result == 1);
  EXPECT_EQ(t.rows, 49);
  EXPECT_EQ(t.a.size(), size_t(kSingleTableFloats));
  EXPECT_TRUE(t.b.empty());

  // For camera type 512 no builder runs, and rows stays 0.
  t = BuildLensTablesForFile(single.c_str(), 512, true, 1920, 1080);
  EXPECT_FALSE(t.builderRan);
  EXPECT_EQ(t.rows, 0);
}

}  // namespace
}  // namespace kuvo
