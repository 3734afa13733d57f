// Outputs never destroy anything: not an input named again as the output,
// not an existing file, not on a full disk, not when a signal ends the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "convert/convert_api.h"
#include "tests/cli/camera_clip.h"
#include "tests/cli/cli_run.h"
#include "tests/convert/camera_video.h"
#include "tests/convert/media_probe.h"
#include "tests/support/small_tmpfs.h"
#include "tools/fixtures/camera_files.h"
#include "tools/scene/scene_camera_files.h"

namespace kuvo::clitest {
namespace {

namespace fs = std::filesystem;

std::string Photo(const Scratch& s, const std::string& name, int width = 320) {
  std::string error;
  const std::string path = s / name;
  EXPECT_TRUE(scene::WriteDualFisheyePhoto(path, scene::ExampleDualCamera(4), width, &error)) << error;
  return path;
}

std::string StitchedClip(const Scratch& s, const std::string& name) {
  std::string error;
  const std::string path = s / name;
  EXPECT_TRUE(fixtures::WriteStitchedVideo(path, fixtures::ClipSettings{}, fixtures::PatternFrames(), &error)) << error;
  return path;
}

bool StartsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

// An output that names an input by any path is refused, and nothing changes.
TEST(CliOutputs, AnInputIsNeverTheOutputByAnyPath) {
  Scratch s;
  const std::string photo = Photo(s, "in.jpg");
  const std::string a = StitchedClip(s, "a.mp4"), b = StitchedClip(s, "b.mp4");
  const std::string camera = CameraClip(s / "cam.mp4");
  ASSERT_FALSE(::testing::Test::HasFailure());
  fs::create_directory(s / "sub");
  for (const std::string& name : {std::string("in.jpg"), std::string("a.mp4"), std::string("cam.mp4")}) {
    fs::create_symlink(s / name, s / ("link-" + name));
    fs::create_hard_link(s / name, s / ("hard-" + name));
  }
  const std::string photoBytes = Slurp(photo), clipBytes = Slurp(a), cameraBytes = Slurp(camera);
  const std::set<std::string> before = Everything(s.dir);

  struct Form {
    const char* what;
    std::string prefix;  // put before a file name of the folder
    std::string cwd;
  } forms[] = {
      {"same path", s.dir + "/", ""},
      {"relative with ..", "../", s / "sub"},
      {"symbolic link", s / "link-", ""},
      {"hard link", s / "hard-", ""},
  };
  for (const Form& f : forms) {
    CliRun r = RunCli({"stitch-photo", "--overwrite", photo, f.prefix + "in.jpg"}, {}, false, f.cwd);
    EXPECT_EQ(r.status, 1) << f.what << "\n" << r.output;
    EXPECT_NE(r.output.find("is the input file itself"), std::string::npos) << f.what << "\n" << r.output;

    r = RunCli({"merge", "--overwrite", "--output", f.prefix + "a.mp4", a, b}, {}, false, f.cwd);
    EXPECT_EQ(r.status, 1) << f.what << "\n" << r.output;
    EXPECT_NE(r.output.find("is the input"), std::string::npos) << f.what << "\n" << r.output;

    // convert picks a free name itself; the library refuses such a vector
    // from any caller.
    const fs::path here = fs::current_path();
    if (!f.cwd.empty()) fs::current_path(f.cwd);
    EXPECT_EQ(test::SynthTrans({"ffmpeg", "-d", "-ss", "00:00:00", "-i", camera, "-t", "00:00:01",
                                f.prefix + "cam.mp4"}),
              KUVO_CONVERT_ERR_OUTPUT_IS_INPUT)
        << f.what;
    fs::current_path(here);
  }
  EXPECT_EQ(Slurp(photo), photoBytes);
  EXPECT_EQ(Slurp(a), clipBytes);
  EXPECT_EQ(Slurp(camera), cameraBytes);
  EXPECT_EQ(Everything(s.dir), before);
}

TEST(CliOutputs, AnExistingOutputIsReplacedOnlyWithOverwrite) {
  Scratch s;
  const std::string photo = Photo(s, "in.jpg");
  const std::string a = StitchedClip(s, "a.mp4"), b = StitchedClip(s, "b.mp4");
  ASSERT_FALSE(::testing::Test::HasFailure());
  struct Case {
    const char* command;
    std::vector<std::string> refused, replaced;
    std::string output, head;
  } cases[] = {
      {"stitch-photo", {"stitch-photo", photo, s / "pano.jpg"}, {"stitch-photo", "--overwrite", photo, s / "pano.jpg"},
       s / "pano.jpg", "\xFF\xD8"},
      {"merge", {"merge", "--output", s / "joined.mp4", a, b}, {"merge", "--overwrite", "--output", s / "joined.mp4", a, b},
       s / "joined.mp4", std::string("\0\0\0", 3)},
  };
  for (const Case& c : cases) {
    Spit(c.output, "keep me");
    CliRun r = RunCli(c.refused);
    EXPECT_EQ(r.status, 1) << c.command << "\n" << r.output;
    EXPECT_NE(r.output.find("exists already (give --overwrite to replace it)"), std::string::npos) << r.output;
    EXPECT_EQ(Slurp(c.output), "keep me");
    EXPECT_FALSE(HasTemporaryFile(s.dir));

    r = RunCli(c.replaced);
    EXPECT_EQ(r.status, 0) << c.command << "\n" << r.output;
    EXPECT_TRUE(StartsWith(Slurp(c.output), c.head)) << c.command;

    r = RunCli({c.command, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("--overwrite"), std::string::npos) << r.output;
  }
}

// A full disk: the run fails, the file that was there is intact, and no
// partial or temporary file is left.
TEST(CliOutputs, AFullDiskKeepsTheOldFileAndLeavesNoPart) {
  testing::SmallTmpfs disk(256);
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  Scratch s;
  const std::string photo = Photo(s, "in.jpg", 640);
  const std::string a = StitchedClip(s, "a.mp4"), b = StitchedClip(s, "b.mp4");
  const std::string camera = CameraClip(s / "cam.mp4");
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::string oldPhoto = disk.path() + "/pano.jpg", oldClip = disk.path() + "/joined.mp4";
  Spit(oldPhoto, std::string(4096, 'p'));
  Spit(oldClip, std::string(4096, 'm'));
  {  // fill the rest of the disk
    FILE* f = std::fopen((disk.path() + "/filler").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }
  const std::set<std::string> before = Everything(disk.path());

  CliRun r = RunCli({"stitch-photo", "--overwrite", "--quality", "high", photo, oldPhoto});
  EXPECT_EQ(r.status, 1) << r.output;
  r = RunCli({"merge", "--overwrite", "--output", oldClip, a, b});
  EXPECT_EQ(r.status, 1) << r.output;
  r = RunCli({"convert", "--output-dir", disk.path(), camera});
  EXPECT_EQ(r.status, 1) << r.output;

  EXPECT_EQ(Slurp(oldPhoto), std::string(4096, 'p'));
  EXPECT_EQ(Slurp(oldClip), std::string(4096, 'm'));
  EXPECT_EQ(Everything(disk.path()), before);
}

// A folder that refuses the file is named with the system's reason and
// what to do, not passed off as a lack of memory.
TEST(CliOutputs, AFolderThatRefusesTheFileSaysWhy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  Scratch s;
  const std::string photo = Photo(s, "in.jpg");
  ASSERT_FALSE(::testing::Test::HasFailure());
  fs::create_directory(s / "theirs");  // root's, 0755: not writable for nobody
  const CliRun r = RunCli({"stitch-photo", photo, s / "theirs/out.jpg"}, {"LC_ALL=C"}, true);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("Permission denied"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("choose a folder you may write into"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("out of memory"), std::string::npos) << r.output;
}

// SIGHUP (the terminal closed) and SIGTERM (the session ends) in the middle
// of stitch-photo: nothing under the output's name, no temporary file.
TEST(CliOutputs, SignalsDuringStitchPhotoLeaveNothing) {
  Scratch s;
  const std::string photo = Photo(s, "in.jpg", 1920);
  ASSERT_FALSE(::testing::Test::HasFailure());
  for (int sig : {SIGHUP, SIGTERM}) {
    const std::string folder = s / ("out" + std::to_string(sig));
    fs::create_directory(folder);
    // On a busy machine the job may finish between seeing its temporary
    // file and the signal: that run shows nothing, so it is tried again.
    bool hit = false;
    for (int attempt = 0; attempt < 5 && !hit; ++attempt) {
      for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
      const int pid = StartCli({"stitch-photo", "--quality", "high", photo, folder + "/pano.jpg"});
      ASSERT_GT(pid, 0);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      bool writing = false;
      while (!(writing = HasTemporaryFile(folder)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_TRUE(writing) << "signal " << sig;
      kill(pid, sig);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;  // finished before the signal
      hit = true;
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig << " status " << status;
      std::string left;
      for (const std::string& n : Everything(folder)) left += " " + n;
      EXPECT_TRUE(left.empty()) << "signal " << sig << " left" << left;
    }
    EXPECT_TRUE(hit) << "signal " << sig << ": every job finished before its signal";
  }
}

}  // namespace
}  // namespace kuvo::clitest
