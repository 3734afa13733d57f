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

struct Outcome {
  int status;
  std::string output;
};

Outcome RunCli(const std::string& arguments) {
  const std::string command = std::string(KUVO_CLI) + " stitch-photo " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  Outcome out{-1, {}};
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out.output += buffer;
  const int status = pclose(pipe);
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
  EXPECT_NE(missing.output.find(PathOf("nothing.jpg") + ": no such file"), std::string::npos) << missing.output;

  for (const char* bad : {"--rotation 45", "--quality best", "--frobnicate"}) {
    const Outcome usage = RunCli(photo + " " + PathOf("y.jpg") + " " + bad);
    EXPECT_EQ(usage.status, 2) << bad;
    EXPECT_NE(usage.output.find("usage"), std::string::npos) << usage.output;
  }
}

}  // namespace
}  // namespace kuvo::testing
