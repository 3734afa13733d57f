// kuvo-cli probe --dump-tables on camera files rendered from the scene: the
// files hold exactly the tables the builders make for that record and frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "calibration/lens_tables.h"
#include "engine/mediainfo_binding.h"
#include "tests/calibration/scratch_dir.h"
#include "tools/scene/scene_camera_files.h"

namespace kuvo {
namespace {

// Runs the CLI's probe through the shell. 2>&1 folds stderr into the returned text. status
// receives the exit code, or -1 if the process did not exit normally. If popen fails, status is
// left as the caller set it.
std::string RunProbe(const std::string& args, int* status) {
  FILE* pipe = popen((std::string(KUVO_CLI) + " probe " + args + " 2>&1").c_str(), "r");
  std::string out;
  if (!pipe) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// Decodes the file as little-endian 32-bit floats whatever the host byte order: bytes 00 00 80 3f
// give 1.0f. Trailing bytes that do not fill four are dropped.
std::vector<float> ReadFloats(const std::string& path) {
  const fixtures::Bytes bytes = fixtures::ReadFile(path);
  std::vector<float> values(bytes.size() / 4);
  for (size_t i = 0; i < values.size(); ++i) {
    const uint32_t bits = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                          uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24;
    std::memcpy(&values[i], &bits, 4);
  }
  return values;
}

// Skips each test when MediaInfo cannot be bound, because the probe needs the frame size it reads.
class DumpTables : public testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    if (mediainfo::Bind() != 1) GTEST_SKIP() << "MediaInfo is not available: no frame size";
  }
};

// Reference tables for the 384x192 frame are built in-process. The probe's dumps from both the
// video and the photo must match them float for float.
TEST_F(DumpTables, DualFisheyeVideoAndPhoto) {
  const DoubleFisheyeCameraPara para = scene::ExampleDualCamera(300);
  std::vector<float> a(kDualTableFloats), b(kDualTableFloats);
  ASSERT_EQ(BuildDualFisheyeTables(para, 384, 192, a.data(), b.data()), 0);
  fixtures::ClipSettings clip;
  clip.width = 384;
  clip.height = 192;
  clip.frames = 3;
  std::string error;
  const std::string video = PathOf("dual.mp4"), photo = PathOf("dual.jpg");
  ASSERT_TRUE(scene::WriteDualFisheyeVideo(video, para, clip, &error)) << error;
  ASSERT_TRUE(scene::WriteDualFisheyePhoto(photo, para, 384, &error)) << error;
  for (const std::string& file : {video, photo}) {
    const std::string out = PathOf(file == video ? "video-tables" : "photo-tables");
    int status = -1;
    // Both paths are single-quoted because the command line goes through the shell.
    const std::string text = RunProbe("--dump-tables '" + out + "' '" + file + "'", &status);
    EXPECT_EQ(status, 0) << text;
    // The probe's text report carries the builder's result code.
    EXPECT_NE(text.find("builder result 0 "), std::string::npos) << text;
    EXPECT_EQ(ReadFloats(out + "/table_a.f32"), a);
    EXPECT_EQ(ReadFloats(out + "/table_b.f32"), b);
  }
}

TEST_F(DumpTables, SingleFisheyePhotoAndRefusals) {
  std::string error;
  const std::string photo = PathOf("single.jpg");
  ASSERT_TRUE(scene::WriteSingleFisheyePhoto(photo, scene::ExampleSingleCamera(), 320, 180, &error)) << error;
  int status = -1;
  // With --json the single-fisheye table reports 49 rows and is dumped only as table_a.
  std::string text = RunProbe("--json --dump-tables '" + PathOf("s") + "' '" + photo + "'", &status);
  EXPECT_EQ(status, 0) << text;
  EXPECT_NE(text.find("\"rows\":49"), std::string::npos) << text;
  const std::vector<float> uv = ReadFloats(PathOf("s/table_a.f32"));
  ASSERT_EQ(uv.size(), size_t(kSingleTableFloats));
  std::vector<float> want(kSingleTableFloats);
  BuildSingleFisheyeTable(SingleFisheyeCircleFor(scene::ExampleSingleCamera(), 320, 180), 320, 180, want.data());
  EXPECT_EQ(uv, want);
  EXPECT_FALSE(std::filesystem::exists(PathOf("s/table_b.f32")));

  // A dual-fisheye record in a frame that is not 2:1: the builder's 1014, no files.
  const std::string odd = PathOf("odd.jpg");
  ASSERT_TRUE(fixtures::WriteCameraPhoto(odd, fixtures::TestPattern(64, 48),
                                         scene::DualCameraRecord(scene::ExampleDualCamera()), false, &error));
  text = RunProbe("--dump-tables '" + PathOf("o") + "' '" + odd + "'", &status);
  // The probe still exits 0 when the builder refuses; the refusal shows only in its text, and no
  // table files are written.
  EXPECT_EQ(status, 0) << text;
  EXPECT_NE(text.find("builder result 1014"), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists(PathOf("o/table_a.f32")));
}

}  // namespace
}  // namespace kuvo
