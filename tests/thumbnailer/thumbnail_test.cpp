// Thumbnails as a file manager gets them: camera files come back as the
// scene they were rendered from (stitched, 2:1), other files as they are,
// and hostile files are refused by the program with nothing written.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tools/fixtures/camera_files.h"
#include "tools/scene/equirect_scene.h"
#include "tools/scene/scene_camera_files.h"
#include "thumbnailer/thumbnail.h"

namespace fs = std::filesystem;
using kuvo::thumbnailer::MakeThumbnail;
using kuvo::thumbnailer::RgbPicture;

namespace {

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("kuvo-thumb-" + std::to_string(getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
  std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

// Mean absolute difference of the luma of two pictures of one size.
double LumaDistance(const RgbPicture& a, const kuvo::fixtures::RgbImage& b) {
  double sum = 0;
  for (int i = 0; i < a.width * a.height; ++i) {
    const uint8_t* p = a.rgb.data() + i * 3;
    const uint8_t* q = b.pixels.data() + i * 3;
    sum += std::abs((0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) - (0.299 * q[0] + 0.587 * q[1] + 0.114 * q[2]));
  }
  return sum / (a.width * a.height);
}

// The scene as a thumbnail of `width` would show it: rendered large, then
// averaged down by 4 x 4.
kuvo::fixtures::RgbImage SceneAt(int width) {
  const auto big = kuvo::scene::MakeEquirectScene(width * 4);
  kuvo::fixtures::RgbImage small(width, width / 2);
  for (int y = 0; y < small.height; ++y)
    for (int x = 0; x < small.width; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 4; ++dy)
          for (int dx = 0; dx < 4; ++dx) sum += big.At(x * 4 + dx, y * 4 + dy)[c];
        small.At(x, y)[c] = static_cast<uint8_t>((sum + 8) / 16);
      }
  return small;
}

int RunThumbnailer(const std::vector<std::string>& args) {
  std::string command = KUVO_THUMBNAILER;
  for (const auto& a : args) command += " '" + a + "'";
  const int status = std::system((command + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Camera photos and videos of both kinds come back stitched into the scene,
// 2:1 at the asked size, whatever scale the decoder read them at.
TEST(Thumbnail, CameraFilesShowTheStitchedScene) {
  Scratch s;
  std::string error;
  // Small files (the sanitizer build renders them slowly); 1024 is still
  // read at 1/8 of its size for a thumbnail of 128.
  ASSERT_TRUE(kuvo::scene::WriteDualFisheyePhoto(s / "dual.jpg", kuvo::scene::ExampleDualCamera(), 1024, &error))
      << error;
  kuvo::fixtures::ClipSettings clip;
  clip.width = 512;
  clip.height = 256;
  clip.frames = 2;
  clip.audio = false;
  ASSERT_TRUE(kuvo::scene::WriteDualFisheyeVideo(s / "dual.mp4", kuvo::scene::ExampleDualCamera(), clip, &error))
      << error;
  const auto scene = SceneAt(128);
  for (const char* name : {"dual.jpg", "dual.mp4"}) {
    RgbPicture thumb;
    ASSERT_TRUE(MakeThumbnail((s / name).c_str(), 128, &thumb, &error)) << name << ": " << error;
    EXPECT_EQ(thumb.width, 128) << name;
    EXPECT_EQ(thumb.height, 64) << name;
    // The stitched photo lies about 15 levels from the scene, the unstitched
    // one (two circles scaled down) about 38.
    EXPECT_LT(LumaDistance(thumb, scene), 20.0) << name;
  }

  ASSERT_TRUE(kuvo::scene::WriteSingleFisheyePhoto(s / "single.jpg", kuvo::scene::ExampleSingleCamera(), 960, 540,
                                                   &error))
      << error;
  RgbPicture single;
  ASSERT_TRUE(MakeThumbnail((s / "single.jpg").c_str(), 128, &single, &error)) << error;
  EXPECT_EQ(single.width, 128);
  EXPECT_EQ(single.height, 64);
}

// Files that are not a camera's keep their shape and their picture.
TEST(Thumbnail, OtherFilesAreScaledAsTheyAre) {
  Scratch s;
  std::string error;
  const auto pattern = kuvo::fixtures::TestPattern(640, 480);
  ASSERT_TRUE(kuvo::fixtures::WriteCameraPhoto(s / "plain.jpg", pattern, {}, false, &error)) << error;
  const auto pano = kuvo::scene::MakeEquirectScene(1024);
  ASSERT_TRUE(kuvo::fixtures::WriteStitchedPhoto(s / "pano.jpg", pano, &error)) << error;
  kuvo::fixtures::ClipSettings clip;
  clip.width = 320;
  clip.height = 240;
  clip.frames = 2;
  clip.audio = false;
  ASSERT_TRUE(kuvo::fixtures::WriteCameraVideo(s / "plain.mp4", clip, kuvo::fixtures::PatternFrames(), {},
                                               kuvo::fixtures::Place::kNone, "udta", &error))
      << error;
  struct Case {
    const char* name;
    int size, width, height;
  } cases[] = {{"plain.jpg", 256, 256, 192}, {"pano.jpg", 100, 100, 50}, {"plain.mp4", 64, 64, 48}};
  for (const Case& c : cases) {
    RgbPicture thumb;
    ASSERT_TRUE(MakeThumbnail((s / c.name).c_str(), c.size, &thumb, &error)) << c.name << ": " << error;
    EXPECT_EQ(thumb.width, c.width) << c.name;
    EXPECT_EQ(thumb.height, c.height) << c.name;
  }
  // The panorama is not stitched again: it is its own thumbnail.
  RgbPicture thumb;
  ASSERT_TRUE(MakeThumbnail((s / "pano.jpg").c_str(), 256, &thumb, &error)) << error;
  EXPECT_LT(LumaDistance(thumb, SceneAt(256)), 6.0);
}

// The program on hostile and broken files: a non-zero exit and no output;
// on a good file, a PNG of the thumbnail's size.
TEST(Thumbnail, ProgramWritesOnlyWholeThumbnails) {
  Scratch s;
  std::string error;
  ASSERT_TRUE(kuvo::scene::WriteDualFisheyePhoto(s / "dual.jpg", kuvo::scene::ExampleDualCamera(), 1024, &error));
  kuvo::fixtures::ClipSettings clip;
  clip.width = 256;
  clip.height = 128;
  clip.frames = 2;
  clip.audio = false;
  ASSERT_TRUE(kuvo::scene::WriteDualFisheyeVideo(s / "dual.mp4", kuvo::scene::ExampleDualCamera(), clip, &error));
  std::ifstream in(s / "dual.jpg", std::ios::binary);
  const std::string jpeg((std::istreambuf_iterator<char>(in)), {});
  std::ifstream inVideo(s / "dual.mp4", std::ios::binary);
  const std::string video((std::istreambuf_iterator<char>(inVideo)), {});
  // A frame header that claims 40000 x 40000 pixels.
  std::string huge = jpeg;
  const size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  huge[sof + 5] = huge[sof + 7] = static_cast<char>(0x9C);
  huge[sof + 6] = huge[sof + 8] = 0x40;
  const std::pair<const char*, std::string> broken[] = {
      {"empty.jpg", ""},
      {"noise.jpg", std::string("\xFF\xD8\xFF\xE0") + std::string(3000, '\x5A')},
      {"cut.jpg", jpeg.substr(0, jpeg.size() / 2)},
      {"huge.jpg", huge},
      {"cut.mp4", video.substr(0, video.size() / 3)},
      {"text.mp4", "not a video at all"},
  };
  for (const auto& [name, bytes] : broken) {
    std::ofstream(s / name, std::ios::binary) << bytes;
    EXPECT_EQ(RunThumbnailer({"-s", "128", s / name, s / "out.png"}), 1) << name;
    EXPECT_FALSE(fs::exists(s / "out.png")) << name;
    for (const auto& entry : fs::directory_iterator(s.dir))
      EXPECT_NE(entry.path().filename().string()[0], '.') << name << ": a temporary file was left";
  }
  EXPECT_EQ(RunThumbnailer({"-s", "0", s / "dual.jpg", s / "out.png"}), 2);
  EXPECT_EQ(RunThumbnailer({"-s", "128", s / "dual.jpg", s / "out.png"}), 0);
  FILE* png = std::fopen((s / "out.png").c_str(), "rb");
  ASSERT_NE(png, nullptr);
  unsigned char header[24] = {};
  ASSERT_EQ(std::fread(header, 1, sizeof header, png), sizeof header);
  std::fclose(png);
  EXPECT_EQ(png_sig_cmp(header, 0, 8), 0);
  EXPECT_EQ((header[16] << 24 | header[17] << 16 | header[18] << 8 | header[19]), 128);  // IHDR width
  EXPECT_EQ((header[20] << 24 | header[21] << 16 | header[22] << 8 | header[23]), 64);   // and height
}
