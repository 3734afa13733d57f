// kuvo-cli stitch-photo as a user runs it: exit status, the message on
// failure, and the options.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/calibration/scratch_dir.h"
#include "tools/scene/scene_camera_files.h"

namespace kuvo::testing {
namespace {

// status is the exit code, or -1 when the process did not exit normally; output holds stdout and
// stderr together.
struct Outcome {
  int status;
  std::string output;
};

Outcome RunCli(const std::string& arguments) {
  // KUVO_CLI is the program's path; 2>&1 sends error messages into the same pipe so the tests can
  // search them.
  const std::string command = std::string(KUVO_CLI) + " stitch-photo " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  Outcome out{-1, {}};
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out.output += buffer;
  const int status = pclose(pipe);
  // -1 also covers a run ended by a signal, which none of the expectations accept.
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

class StitchPhotoCliTest : public ScratchDir {};

TEST_F(StitchPhotoCliTest, StitchesAndExplainsFailures) {
  const std::string photo = PathOf("dual.jpg");
  std::string error;
  ASSERT_TRUE(scene::WriteDualFisheyePhoto(photo, scene::ExampleDualCamera(4), 640, &error)) << error;
  const Outcome ok = RunCli(photo + " " + PathOf("out.jpg") + " --rotation 90 --quality medium");
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_TRUE(std::filesystem::exists(PathOf("out.jpg")));

  const Outcome missing = RunCli(PathOf("nothing.jpg") + " " + PathOf("x.jpg"));
  EXPECT_EQ(missing.status, 1);
  // A missing input exits with 1 and names both the number 1001 and a reason in words.
  EXPECT_NE(missing.output.find("1001"), std::string::npos) << missing.output;
  EXPECT_NE(missing.output.find("cannot be opened"), std::string::npos) << missing.output;

  // Each bad value or unknown option must give status 2 along with the usage text.
  for (const char* bad : {"--rotation 45", "--quality best", "--frobnicate"}) {
    const Outcome usage = RunCli(photo + " " + PathOf("y.jpg") + " " + bad);
    EXPECT_EQ(usage.status, 2) << bad;
    EXPECT_NE(usage.output.find("usage"), std::string::npos) << usage.output;
  }
}

// A folder's worth: one unreadable photo among good ones is reported and the
// others are stitched; existing files keep their names and bytes.
TEST_F(StitchPhotoCliTest, BatchStitchesTheRestAndNeverOverwrites) {
  std::string error;
  // b has an upper-case extension, yet its result is expected as b_kuvo_0.jpg.
  const std::string a = PathOf("a.jpg"), b = PathOf("b.JPG"), broken = PathOf("broken.jpg");
  ASSERT_TRUE(scene::WriteDualFisheyePhoto(a, scene::ExampleDualCamera(4), 640, &error)) << error;
  ASSERT_TRUE(scene::WriteDualFisheyePhoto(b, scene::ExampleDualCamera(4), 640, &error)) << error;
  std::FILE* f = std::fopen(broken.c_str(), "wb");
  std::fputs("not a picture", f);
  std::fclose(f);
  const std::string out = PathOf("out");
  std::filesystem::create_directory(out);
  // This 4-byte file takes a's first name, so a's result must go to a_kuvo_1.jpg.
  f = std::fopen((out + "/a_kuvo_0.jpg").c_str(), "wb");
  std::fputs("mine", f);
  std::fclose(f);

  const Outcome run = RunCli("--output-dir " + out + " " + a + " " + broken + " " + b + " " + PathOf("gone.jpg"));
  EXPECT_EQ(run.status, 1) << run.output;
  // The broken file and the missing one fail; a and b are stitched anyway, and the run still exits
  // with 1.
  EXPECT_NE(run.output.find("2 of 4 photos failed"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(broken + ": result"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(PathOf("gone.jpg") + ": result"), std::string::npos) << run.output;
  EXPECT_GT(std::filesystem::file_size(out + "/a_kuvo_1.jpg"), 1000u);
  EXPECT_GT(std::filesystem::file_size(out + "/b_kuvo_0.jpg"), 1000u);
  EXPECT_EQ(std::filesystem::file_size(out + "/a_kuvo_0.jpg"), 4u) << "an existing file was replaced";
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(out)) files += e.is_regular_file();
  // The three files are the 4-byte one, a_kuvo_1.jpg and b_kuvo_0.jpg.
  EXPECT_EQ(files, 3u) << "a failed photo left a file behind";

  const Outcome all = RunCli("--output-dir " + out + " " + a);
  EXPECT_EQ(all.status, 0) << all.output;
  // A second run on a takes the next free number, 2, and prints the path it wrote.
  EXPECT_NE(all.output.find(out + "/a_kuvo_2.jpg"), std::string::npos) << all.output;
  // An output folder that does not exist fails with 1.
  EXPECT_EQ(RunCli("--output-dir " + PathOf("missing") + " " + a).status, 1);
}

}  // namespace
}  // namespace kuvo::testing
