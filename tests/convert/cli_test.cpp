// kuvo-cli convert and merge as a user runs them: names, exit status, the
// output path printed last, and a stop by a signal leaving nothing behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <string>
#include <thread>

#include "calibration/spherical_metadata.h"
#include "platform/safe_output.h"
#include "tests/convert/camera_video.h"
#include "tests/convert/media_probe.h"

extern char** environ;

using namespace kuvo;
using namespace kuvo::test;

namespace {

std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const size_t nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') names.insert(e->d_name);
    }
    closedir(d);
  }
  return names;
}

// Hidden files too: a temporary file left behind must show.
std::set<std::string> EverythingIn(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(d);
  }
  return names;
}

std::string Cli() {
  // Under the sanitizers the CLI's leak report must see through FFmpeg's
  // frames to match the suppression of FFmpeg's own leak (tests/lsan.supp).
  static const bool once = [] {
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                "fast_unwind_on_malloc=0";
    return setenv("ASAN_OPTIONS", options.c_str(), 1) == 0;
  }();
  (void)once;
  return KUVO_CLI;
}

// A camera video of the test camera, `width` wide, in `dir`.
std::string CameraClip(const TempDir& dir, const std::string& name, int width, int frames) {
  CameraClipSettings clip;
  clip.width = width;
  clip.frames = frames;
  std::string error;
  const std::string path = dir.path + name;
  EXPECT_TRUE(WriteCameraVideo(path, TestCamera(), clip, &error)) << error;
  return path;
}

}  // namespace

TEST(KuvoCli, ConvertNamesOutputsAndMergeJoinsThem) {
  TempDir dir;
  const std::string in = CameraClip(dir, "TRIP.MP4", 256, 45);
  ASSERT_FALSE(HasFailure());

  int status = -1;
  std::string out = RunCommand(Cli() + " convert '" + in + "' --output-dir '" + dir.path + "' --quality low", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(LastLine(out), dir.path + "TRIP_kuvo_0.mp4");
  // A range shorter than a second is widened as the converter does.
  out = RunCommand(Cli() + " convert '" + in + "' --output-dir '" + dir.path + "' --start 0.2 --end 0.6", &status);
  EXPECT_EQ(status, 0);
  const std::string second = dir.path + "TRIP_kuvo_1.mp4";
  EXPECT_EQ(LastLine(out), second);
  EXPECT_NEAR(ProbeDouble(second, "v:0", "stream=duration"), 1.4, 0.1);  // from 0, 1.4 s

  const std::string merged = dir.path + "merged.mp4";
  out = RunCommand(Cli() + " merge --output '" + merged + "' '" + dir.path + "TRIP_kuvo_1.mp4' '" + second + "'",
                   &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(LastLine(out), merged);
  EXPECT_NEAR(ProbeDouble(merged, "v:0", "stream=duration"), 2.8, 0.15);  // twice the 1.4 s clip
  EXPECT_EQ(IsStitchedMp4(merged.c_str()), 1);

  // Refusals: a camera video is not stitched, a plain video is no camera file.
  out = RunCommand(Cli() + " merge --output '" + merged + "' '" + in + "' 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("not yet stitched"), std::string::npos);
  out = RunCommand(Cli() + " convert '" + merged + "' --output-dir '" + dir.path + "' 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("This file is already stitched!"), std::string::npos);
  RunCommand(Cli() + " convert '" + in + "' --speed 2 2>&1", &status);
  EXPECT_EQ(status, 2);
}

// A stop by any of the signals a user or a session sends leaves the folder
// as it was: no output, no temporary file.
TEST(KuvoCli, SignalsStopTheJobAndLeaveNothing) {
  TempDir dir;
  const std::string in = CameraClip(dir, "long.mp4", 1024, 240);
  ASSERT_FALSE(HasFailure());
  const std::set<std::string> before = EverythingIn(dir.path);

  const std::string cli = Cli();
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    const char* argv[] = {cli.c_str(), "convert", in.c_str(), "--output-dir", dir.path.c_str(), "--quality", "high",
                          nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, cli.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // Wait until the job writes, so the stop comes in the middle of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool writing = false;
    while (!writing && std::chrono::steady_clock::now() < deadline) {
      for (const std::string& name : EverythingIn(dir.path)) writing = writing || IsOutputLeftoverName(name);
      if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(writing) << "signal " << sig;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << sig;
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    EXPECT_EQ(EverythingIn(dir.path), before) << "signal " << sig;
  }
}
