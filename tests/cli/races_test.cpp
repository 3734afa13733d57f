// Two jobs at once and runs ended by signals: each job keeps to the name it
// took, nothing it did not write is ever removed, and no claim outlives it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/cli/camera_clip.h"
#include "tests/cli/cli_run.h"
#include "tools/scene/scene_camera_files.h"

namespace kuvo::clitest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool IsMp4(const std::string& path) { return Slurp(path).substr(4, 4) == "ftyp"; }

int WaitFor(int pid) {
  int status = 0;
  return waitpid(pid, &status, 0) == pid ? status : -1;
}

// Two converts of one clip into one folder, started together: each claims
// its own number before working, so both finish with their own file.
TEST(CliRaces, TwoConvertsAtOnceTakeTwoNames) {
  Scratch s;
  const std::string clip = CameraClip(s / "cam.mp4");
  ASSERT_FALSE(::testing::Test::HasFailure());
  for (int round = 0; round < 3; ++round) {
    const std::string out = s / ("out" + std::to_string(round));
    fs::create_directory(out);
    CliRun runs[2];
    std::thread other([&] { runs[1] = RunCli({"convert", "--quality", "low", "--output-dir", out, clip}); });
    runs[0] = RunCli({"convert", "--quality", "low", "--output-dir", out, clip});
    other.join();
    for (const CliRun& r : runs) EXPECT_EQ(r.status, 0) << "round " << round << "\n" << r.output;
    EXPECT_NE(runs[0].output.find("cam_kuvo_"), std::string::npos);
    EXPECT_EQ(Everything(out), (std::set<std::string>{"cam_kuvo_0.mp4", "cam_kuvo_1.mp4"})) << "round " << round;
    EXPECT_TRUE(IsMp4(out + "/cam_kuvo_0.mp4") && IsMp4(out + "/cam_kuvo_1.mp4"));
  }
}

// The second of two converts is stopped after the first has finished: the
// first one's file stays, the stopped one leaves nothing, not even a claim.
TEST(CliRaces, AStopAfterAnotherJobFinishedKeepsItsFile) {
  Scratch s;
  const std::string clip = CameraClip(s / "cam.mp4", 256, 90);
  ASSERT_FALSE(::testing::Test::HasFailure());
  for (int round = 0; round < 3; ++round) {
    const std::string out = s / ("out" + std::to_string(round));
    fs::create_directory(out);
    const int slow = StartCli({"convert", "--quality", "high", "--output-dir", out, clip});
    ASSERT_GT(slow, 0);
    const CliRun quick = RunCli({"convert", "--quality", "low", "--end", "0.3", "--output-dir", out, clip});
    ASSERT_EQ(quick.status, 0) << quick.output;
    const std::string finished = quick.output.substr(quick.output.rfind(out));
    const std::string finishedPath = finished.substr(0, finished.find('\n'));
    kill(slow, SIGINT);
    const int status = WaitFor(slow);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;  // done before the signal: nothing to show
    // Stopped in the job (128 + the signal), or ended by it before the job
    // began: either way the other job's file stays and nothing else does.
    EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGINT) ||
                (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT))
        << status;
    EXPECT_TRUE(IsMp4(finishedPath)) << finishedPath;
    EXPECT_EQ(Everything(out), std::set<std::string>{fs::path(finishedPath).filename().string()}) << "round " << round;
  }
}

// A batch run signalled at several moments leaves only complete pictures:
// no empty claimed names. A run killed outright leaves its claims, and the
// next run sweeps them and starts again at _kuvo_0.
TEST(CliRaces, BatchClaimsNeverStayBehind) {
  Scratch s;
  std::vector<std::string> photos;
  for (int i = 0; i < 4; ++i) {
    std::string error;
    photos.push_back(s / ("p" + std::to_string(i) + ".jpg"));
    ASSERT_TRUE(scene::WriteDualFisheyePhoto(photos.back(), scene::ExampleDualCamera(4), 1280, &error)) << error;
  }
  const auto noEmptyFiles = [](const std::string& folder) {
    for (const std::string& n : Everything(folder)) {
      struct stat st {};
      if (stat((folder + "/" + n).c_str(), &st) != 0 || st.st_size == 0) return false;
    }
    return true;
  };
  struct Moment {
    int sig;
    int afterMs;  // after the first claim appeared
  } moments[] = {{SIGKILL, 0}, {SIGTERM, 0}, {SIGINT, 40}, {SIGHUP, 120}, {SIGTERM, 300}};
  for (const Moment& m : moments) {
    const std::string out = s / ("out" + std::to_string(m.sig) + "-" + std::to_string(m.afterMs));
    fs::create_directory(out);
    std::vector<std::string> args = {"stitch-photo", "--no-map-cache", "--output-dir", out};
    args.insert(args.end(), photos.begin(), photos.end());
    const int pid = StartCli(args);
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (Everything(out).empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(m.afterMs));
    kill(pid, m.sig);
    WaitFor(pid);
    if (m.sig == SIGKILL) {
      EXPECT_TRUE(HasTemporaryFile(out)) << "a run killed outright cannot clean up";
      // The next run sweeps what the killed one held and numbers from 0.
      const CliRun again = RunCli({"stitch-photo", "--no-map-cache", "--output-dir", out, photos[0]});
      EXPECT_EQ(again.status, 0) << again.output;
      EXPECT_EQ(again.output, out + "/p0_kuvo_0.jpg\n");
    }
    EXPECT_FALSE(HasTemporaryFile(out)) << "signal " << m.sig << " after " << m.afterMs;
    EXPECT_TRUE(noEmptyFiles(out)) << "signal " << m.sig << " after " << m.afterMs;
  }
}

}  // namespace
}  // namespace kuvo::clitest
