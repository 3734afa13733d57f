// StitchJpeg end to end on camera photos rendered from the known scene:
// the stitched picture must show the scene again, turned as asked, written
// as a panorama JPEG; photos without a record and broken inputs are
// handled as documented.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "calibration/spherical_metadata.h"
#include "jpeg/jpeg_codec.h"
#include "stitch/stitch_jpeg.h"
#include "tests/calibration/scratch_dir.h"
#include "tests/jpeg/jpeg_test_support.h"
#include "tests/stitch/remap_test_support.h"
#include "tools/fixtures/camera_files.h"
#include "tools/scene/equirect_scene.h"
#include "tools/scene/scene_camera_files.h"

namespace kuvo::testing {
namespace {

constexpr int kWidth = 960;

// Luma (JFIF formula) of the scene in the directions the stitched picture
// shows: column x at longitude (x - W/2) * step, row y at latitude
// pi/2 - y * step, one step being 2 pi / W. The scene is drawn at the size
// the camera pictures were rendered from.
std::vector<double> SceneLuma(int width) {
  const fixtures::RgbImage picture = scene::MakeEquirectScene(width + width / 2);
  const double step = 2 * std::acos(-1.0) / width;
  std::vector<double> luma(static_cast<size_t>(width) * (width / 2));
  for (int y = 0; y < width / 2; ++y)
    for (int x = 0; x < width; ++x) {
      double rgb[3];
      scene::SampleEquirect(picture, {(x - width / 2) * step, std::acos(-1.0) / 2 - y * step}, rgb);
      luma[static_cast<size_t>(y) * width + x] = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
    }
  return luma;
}

class StitchJpegTest : public ScratchDir {
 protected:
  std::string DualPhoto(int lensModel) {
    const std::string path = PathOf("dual" + std::to_string(lensModel) + ".jpg");
    std::string error;
    EXPECT_TRUE(scene::WriteDualFisheyePhoto(path, scene::ExampleDualCamera(lensModel), kWidth, &error)) << error;
    return path;
  }
};

// 2 x 2 box average: the fisheye circles hold fewer samples per degree than
// the panorama, so the scene's one-pixel grid lines cannot survive the round
// trip at full resolution; geometry is compared at half resolution.
std::vector<double> Halved(const std::vector<double>& plane, int width) {
  const int height = static_cast<int>(plane.size()) / width;
  std::vector<double> out(static_cast<size_t>(width / 2) * (height / 2));
  for (int y = 0; y < height / 2; ++y)
    for (int x = 0; x < width / 2; ++x) {
      const size_t i = static_cast<size_t>(2 * y) * width + 2 * x;
      out[static_cast<size_t>(y) * (width / 2) + x] = (plane[i] + plane[i + 1] + plane[i + width] + plane[i + width + 1]) / 4;
    }
  return out;
}

TEST_F(StitchJpegTest, DualFisheyePhotoComesBackAsTheScene) {
  // Lens model 4: seam mode 0 and the lens tables' own radius scale, so the
  // scene renderer and the photo maps describe the same lens. (Models with
  // the photo radius rule draw their circles 0.5 % smaller on purpose.)
  const std::vector<double> scene = Halved(SceneLuma(kWidth), kWidth);
  const std::string out = PathOf("out.jpg");
  ASSERT_EQ(StitchJpeg(DualPhoto(4).c_str(), out.c_str(), 0, 2), 0);
  const DecodedPlanes planes = DecodeFile(out);
  ASSERT_EQ(planes.result, 0);
  ASSERT_EQ(planes.width, kWidth);
  ASSERT_EQ(planes.height, kWidth / 2);
  const std::vector<double> stitched = Halved(std::vector<double>(planes.planes[0].begin(), planes.planes[0].end()), kWidth);
  const int half = kWidth / 2;
  // Blend over 48 columns (h = 24) around W/4 and 3W/4; a margin of 8 more.
  const int band = (24 + 8) / 2;
  auto nearSeam = [&](int x) { return std::abs(x - half / 4) < band || std::abs(x - 3 * half / 4) < band; };
  auto psnr = [&](auto keep) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < scene.size(); ++i)
      if (keep(static_cast<int>(i % half))) {
        sum += (stitched[i] - scene[i]) * (stitched[i] - scene[i]);
        ++n;
      }
    return 10 * std::log10(255.0 * 255.0 / (sum / n));
  };
  const double outside = psnr([&](int x) { return !nearSeam(x); });
  const double seams = psnr(nearSeam);
  EXPECT_GE(outside, 30.0);
  EXPECT_GE(seams, 27.0);
  // No step: no column inside a band is further off than the worst column
  // beside the band (both sides hold grid meridians like the seam itself).
  std::vector<double> columnError(half, 0);
  for (size_t i = 0; i < scene.size(); ++i) columnError[i % half] += std::fabs(stitched[i] - scene[i]) / (kWidth / 4);
  double worstRatio = 0;
  for (int seam : {half / 4, 3 * half / 4}) {
    double beside = 0;
    for (int x = seam - 3 * band; x < seam - band; ++x)
      beside = std::max({beside, columnError[x], columnError[x + 4 * band]});
    for (int x = seam - band; x < seam + band; ++x) worstRatio = std::max(worstRatio, columnError[x] / beside);
  }
  EXPECT_LT(worstRatio, 1.5);
  std::printf("PSNR at half resolution: %.2f dB outside the seams, %.2f dB in them; worst column error in a "
              "band %.2f x the worst beside it\n", outside, seams, worstRatio);
}

// Plane `b` is plane `a` (w x h) turned clockwise by `rotation`, within JPEG noise.
double TurnedPsnr(const DecodedPlanes& a, const DecodedPlanes& b, int rotation) {
  const int w = a.width, h = a.height;
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = a.planes[0][static_cast<size_t>(y) * w + x] - b.planes[0][stitch::TurnedIndex(x, y, w, h, rotation)];
      sum += d * d;
    }
  return 10 * std::log10(255.0 * 255.0 * w * h / std::max(sum, 1e-9));
}

TEST_F(StitchJpegTest, RotationsTurnThePicture) {
  const std::string photo = DualPhoto(300);
  ASSERT_EQ(StitchJpeg(photo.c_str(), PathOf("r0.jpg").c_str(), 0, 2), 0);
  const DecodedPlanes upright = DecodeFile(PathOf("r0.jpg"));
  for (int rotation : {90, 180, 270}) {
    SCOPED_TRACE(rotation);
    const std::string out = PathOf("r" + std::to_string(rotation) + ".jpg");
    ASSERT_EQ(StitchJpeg(photo.c_str(), out.c_str(), rotation, 2), 0);
    const DecodedPlanes turned = DecodeFile(out);
    ASSERT_EQ(turned.result, 0);
    EXPECT_EQ(turned.width, rotation == 180 ? kWidth : kWidth / 2);
    EXPECT_EQ(turned.height, rotation == 180 ? kWidth / 2 : kWidth);
    EXPECT_GE(TurnedPsnr(upright, turned, rotation), 45.0);  // only the JPEG rounding differs
  }
  EXPECT_EQ(StitchJpeg(photo.c_str(), PathOf("r45.jpg").c_str(), 45, 0), jpeg::kBadArgument);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(StitchJpegTest, StitchedPhotoIsAPanoramaJpeg) {
  const std::string out = PathOf("out.jpg");
  ASSERT_EQ(StitchJpeg(DualPhoto(2).c_str(), out.c_str(), 0, 0), 0);
  const std::vector<uint8_t> bytes = ReadBytes(out);
  std::vector<uint8_t> codes;
  for (size_t i = 2; i + 4 <= bytes.size() && bytes[i] == 0xFF;) {
    codes.push_back(bytes[i + 1]);
    if (bytes[i + 1] == 0xDA) break;
    i += 2 + (bytes[i + 2] << 8 | bytes[i + 3]);
  }
  EXPECT_EQ(codes, (std::vector<uint8_t>{0xE0, 0xE1, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA}));
  EXPECT_EQ(IsStitchedJpeg(out.c_str()), 1);
  EXPECT_TRUE(RunTool("djpeg -outfile /dev/null " + out));
  EXPECT_TRUE(RunTool("exiftool -s -s -s -XMP-GPano:UsePanoramaViewer " + out + " | grep -q True"));
}

TEST_F(StitchJpegTest, ChromaLayoutsAreBroughtTo420) {
  // The same camera photo re-encoded in 4:4:4 and 4:2:2, record kept.
  const std::string photo = DualPhoto(2);
  ASSERT_EQ(StitchJpeg(photo.c_str(), PathOf("ref.jpg").c_str(), 0, 2), 0);
  const DecodedPlanes reference = DecodeFile(PathOf("ref.jpg"));
  const fixtures::Bytes record = scene::DualCameraRecord(scene::ExampleDualCamera(2));
  ASSERT_TRUE(RunTool("djpeg -outfile " + PathOf("p.ppm") + " " + photo));
  for (const char* sample : {"1x1", "2x1"}) {
    SCOPED_TRACE(sample);
    ASSERT_TRUE(RunTool(std::string("cjpeg -quality 100 -sample ") + sample + " -outfile " + PathOf("s.jpg") + " " +
                        PathOf("p.ppm")));
    const fixtures::Bytes recoded = fixtures::AssembleJpeg({fixtures::ExifSegment(record)}, ReadBytes(PathOf("s.jpg")));
    ASSERT_TRUE(fixtures::WriteFile(PathOf("in.jpg"), recoded));
    ASSERT_EQ(StitchJpeg(PathOf("in.jpg").c_str(), PathOf("out.jpg").c_str(), 0, 2), 0);
    const DecodedPlanes out = DecodeFile(PathOf("out.jpg"));
    EXPECT_GE(TurnedPsnr(reference, out, 0), 35.0);
  }
  ASSERT_TRUE(RunTool("cjpeg -grayscale -outfile " + PathOf("g.jpg") + " " + PathOf("p.ppm")));
  ASSERT_TRUE(fixtures::WriteFile(PathOf("grey.jpg"),
                                  fixtures::AssembleJpeg({fixtures::ExifSegment(record)}, ReadBytes(PathOf("g.jpg")))));
  EXPECT_EQ(StitchJpeg(PathOf("grey.jpg").c_str(), PathOf("out.jpg").c_str(), 0, 0), kStitchChromaUnsupported);
}

TEST_F(StitchJpegTest, SingleFisheyePhotoKeepsTheCircleAndBlackBeyond) {
  const std::string photo = PathOf("single.jpg");
  std::string error;
  ASSERT_TRUE(scene::WriteSingleFisheyePhoto(photo, scene::ExampleSingleCamera(), 640, 360, &error)) << error;
  ASSERT_EQ(StitchJpeg(photo.c_str(), PathOf("out.jpg").c_str(), 0, 1), 0);
  const DecodedPlanes out = DecodeFile(PathOf("out.jpg"));
  ASSERT_EQ(out.width, 640);
  ASSERT_EQ(out.height, 320);
  // Rows beyond 95 degrees (row 169 of 320) are black, rows inside are not.
  double inside = 0, beyond = 0;
  for (int x = 0; x < 640; ++x) {
    inside += out.planes[0][100 * 640 + x];
    beyond = std::max<double>(beyond, out.planes[0][200 * 640 + x]);
  }
  EXPECT_GT(inside / 640, 40);
  EXPECT_LE(beyond, 2);
}

TEST_F(StitchJpegTest, PhotosWithoutARecordAndBrokenInputs) {
  // 2:1 without a record: re-encoded as it stands.
  const PnmImage picture = SyntheticPicture(320, 160);
  ASSERT_TRUE(WritePnm(PathOf("p.ppm"), picture));
  ASSERT_TRUE(RunTool("cjpeg -quality 100 -outfile " + PathOf("plain.jpg") + " " + PathOf("p.ppm")));
  ASSERT_EQ(StitchJpeg(PathOf("plain.jpg").c_str(), PathOf("out.jpg").c_str(), 0, 2), 0);
  const DecodedPlanes in = DecodeFile(PathOf("plain.jpg"));
  const DecodedPlanes out = DecodeFile(PathOf("out.jpg"));
  EXPECT_GE(TurnedPsnr(in, out, 0), 40.0);

  // Not 2:1 and no record: refused, nothing written.
  ASSERT_TRUE(WritePnm(PathOf("q.ppm"), SyntheticPicture(300, 200)));
  ASSERT_TRUE(RunTool("cjpeg -outfile " + PathOf("photo.jpg") + " " + PathOf("q.ppm")));
  EXPECT_EQ(StitchJpeg(PathOf("photo.jpg").c_str(), PathOf("none.jpg").c_str(), 0, 0), kStitchNotPanorama);
  EXPECT_FALSE(std::filesystem::exists(PathOf("none.jpg")));

  EXPECT_EQ(StitchJpeg(PathOf("missing.jpg").c_str(), PathOf("x.jpg").c_str(), 0, 0), kStitchCannotOpenInput);
  EXPECT_EQ(StitchJpeg(nullptr, PathOf("x.jpg").c_str(), 0, 0), kStitchNoPath);
  EXPECT_EQ(StitchJpeg(PathOf("plain.jpg").c_str(), PathOf("no/such/dir/x.jpg").c_str(), 0, 0), kStitchCannotCreateOutput);
  ASSERT_TRUE(RunTool("cjpeg -arithmetic -outfile " + PathOf("arith.jpg") + " " + PathOf("p.ppm")));
  EXPECT_EQ(StitchJpeg(PathOf("arith.jpg").c_str(), PathOf("x.jpg").c_str(), 0, 0), jpeg::kUnsupported);

  // A camera photo cut short: the decoder's code, and the partial output removed.
  std::vector<uint8_t> bytes = ReadBytes(DualPhoto(2));
  bytes.resize(bytes.size() / 2);
  ASSERT_TRUE(fixtures::WriteFile(PathOf("cut.jpg"), bytes));
  EXPECT_EQ(StitchJpeg(PathOf("cut.jpg").c_str(), PathOf("cut-out.jpg").c_str(), 0, 0), jpeg::kDataEnded);
  EXPECT_FALSE(std::filesystem::exists(PathOf("cut-out.jpg")));
}

}  // namespace
}  // namespace kuvo::testing
