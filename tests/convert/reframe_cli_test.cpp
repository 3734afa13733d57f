// kuvo-cli reframe as a user runs it, checked from outside: the frame at
// each key's time against the player's renderer drawing that frame with the
// key's view (kuvo-cli view), and against the scene's own geometry; frames,
// duration and sound against the source range; no 360 marking; nothing left
// by a stop or a failure.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/cli/cli_run.h"
#include "tests/convert/media_probe.h"
#include "tools/scene/scene_camera_files.h"

using namespace kuvo;
using namespace kuvo::clitest;
using kuvo::test::Probe;
using kuvo::test::RunCommand;

namespace {

constexpr int kFps = 25;

// A dual-fisheye clip of the scene turning a full circle every 12 s (30
// degrees a second, the scene moving to the left), with sound.
std::string SceneClip(const Scratch& dir, int width, int seconds) {
  const std::string path = dir / ("scene_" + std::to_string(width) + ".mp4");
  fixtures::ClipSettings clip;
  clip.width = width;
  clip.height = width / 2;
  clip.fps = kFps;
  clip.frames = seconds * kFps;
  clip.audio = true;
  std::string error;
  EXPECT_TRUE(scene::WriteDualFisheyeVideo(path, scene::ExampleDualCamera(), clip, &error)) << error;
  return path;
}

// Frame `index` of a video as packed RGB, decoded by ffmpeg.
std::vector<uint8_t> FrameRgb(const std::string& video, int index, const std::string& scratch) {
  const std::string raw = scratch + ".rgb";
  RunCommand("ffmpeg -v error -y -i '" + video + "' -vf 'select=eq(n\\," + std::to_string(index) +
             ")' -vsync 0 -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw + "'");
  const std::string bytes = Slurp(raw);
  return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> PictureRgb(const std::string& picture) {
  const std::string raw = picture + ".rgb";
  RunCommand("ffmpeg -v error -y -i '" + picture + "' -f rawvideo -pix_fmt rgb24 '" + raw + "'");
  const std::string bytes = Slurp(raw);
  return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> Luma(const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> y(rgb.size() / 3);
  for (size_t i = 0; i < y.size(); ++i) {
    y[i] = uint8_t(std::lround(0.299 * rgb[3 * i] + 0.587 * rgb[3 * i + 1] + 0.114 * rgb[3 * i + 2]));
  }
  return y;
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.empty() || a.size() != b.size()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  const double mse = sum / a.size();
  return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

struct Key {
  double time, yaw, pitch, fov;
};

TEST(ReframeCliTest, FrameAtEachKeyIsThePlayersViewAndTheScenes) {
  Scratch dir;
  const std::string clip = SceneClip(dir, 960, 2);
  // The front of the scene is at yaw 270 at the start and turns left with
  // it; the middle key looks 90 degrees to the right of it, up a little.
  const Key keys[] = {{0.4, 270 - 30 * 0.4, 0, 90}, {1.2, 0 - 30 * 1.2, 0, 90}, {1.8, 270 - 30 * 1.8, -20, 90}};
  // The grid of thin lines turning under the camera is a worst case for
  // H.264: at a bit rate that keeps the encoder's loss small, what is
  // compared is the drawing.
  std::vector<std::string> args = {"reframe", clip, dir / "flat.mp4", "--size", "480x270", "--quality", "high",
                                   "--bitrate", "60000"};
  for (const Key& k : keys) {
    args.insert(args.end(), {"--key", Number(k.time) + "," + Number(k.yaw) + "," + Number(k.pitch) + "," + Number(k.fov)});
  }
  const CliRun run = RunCli(args);
  ASSERT_EQ(run.status, 0) << run.output;

  for (const Key& k : keys) {
    // "view" takes the player's yaw as the player keeps it, 0 to 360.
    const std::string still = dir / ("view_" + Number(k.time) + ".png");
    const CliRun view = RunCli({"view", clip, "--mode", "tile", "--time", Number(k.time), "--yaw",
                                Number(std::fmod(k.yaw + 360, 360)), "--pitch", Number(k.pitch), "--fov",
                                Number(k.fov), "--size", "480x270", "-o", still});
    ASSERT_EQ(view.status, 0) << view.output;
    const std::vector<uint8_t> frame = FrameRgb(dir / "flat.mp4", int(std::lround(k.time * kFps)), dir / "frame");
    const std::vector<uint8_t> drawn = PictureRgb(still);
    ASSERT_EQ(frame.size(), size_t(480 * 270 * 3));
    // Luma: a 4:2:0 video cannot hold the picture's colour edges (the
    // drawn picture itself through 4:2:0 is under 40 dB in RGB).
    EXPECT_GE(Psnr(Luma(frame), Luma(drawn)), 40.0) << "key at " << k.time;
  }

  // The scene's own geometry: FRONT's red marker in the middle of the
  // first key's frame, RIGHT's green one in the second's; looking down at
  // the third, FRONT stands straight above the middle.
  auto frame = [&](const Key& k) { return FrameRgb(dir / "flat.mp4", int(std::lround(k.time * kFps)), dir / "mid"); };
  auto at = [](const std::vector<uint8_t>& f, int x, int y) {
    const uint8_t* p = f.data() + (size_t(y) * 480 + x) * 3;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  auto red = [](const std::vector<int>& c) { return c[0] > 180 && c[1] < 80 && c[2] < 80; };
  const std::vector<int> front = at(frame(keys[0]), 240, 135), right = at(frame(keys[1]), 240, 135);
  EXPECT_TRUE(red(front)) << front[0] << " " << front[1] << " " << front[2];
  EXPECT_TRUE(right[1] > 130 && right[0] < 80 && right[2] < 90) << right[0] << " " << right[1] << " " << right[2];
  const std::vector<uint8_t> down = frame(keys[2]);
  int redAbove = 0, redBelow = 0;
  for (int y = 0; y < 270; ++y) (y < 135 ? redAbove : redBelow) += red(at(down, 240, y));
  EXPECT_GT(redAbove, 5);
  EXPECT_EQ(redBelow, 0);
}

TEST(ReframeCliTest, RangeKeepsFramesTimesAndSoundAndMarksNothing) {
  Scratch dir;
  const std::string clip = SceneClip(dir, 640, 2);
  const CliRun run = RunCli({"reframe", clip, dir / "range.mp4", "--key", "0,270,0,90", "--key", "1.5,0,0,60",
                             "--mode", "tile", "--size", "320x180", "--start", "0.4", "--end", "1.6"});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string out = dir / "range.mp4";

  const auto streams = Probe(out, "v:0", "stream=codec_name,pix_fmt,width,height,nb_read_frames,r_frame_rate");
  ASSERT_FALSE(streams.empty());
  EXPECT_EQ(streams[0].at("codec_name"), "h264");
  EXPECT_EQ(streams[0].at("pix_fmt"), "yuv420p");
  EXPECT_EQ(streams[0].at("width"), "320");
  EXPECT_EQ(streams[0].at("r_frame_rate"), "25/1");
  const std::string counted =
      RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 '" +
                 out + "'");
  EXPECT_EQ(std::stoi(counted), 30);  // 0.4 s to 1.6 s at 25 fps
  EXPECT_NEAR(kuvo::test::ProbeDouble(out, "v:0", "stream=duration"), 1.2, 0.05);

  // The sound of the range, packet for packet as the source has it.
  auto audio = [&](const std::string& file) {
    std::vector<std::string> hashes;
    for (const std::string& h : kuvo::test::PacketHashes(file))
      if (h.rfind("1:", 0) == 0) hashes.push_back(h);
    return hashes;
  };
  const std::vector<std::string> source = audio(clip), copied = audio(out);
  ASSERT_FALSE(copied.empty());
  bool found = false;
  for (size_t first = 0; first + copied.size() <= source.size() && !found; ++first) {
    found = std::equal(copied.begin(), copied.end(), source.begin() + first);
  }
  EXPECT_TRUE(found) << copied.size() << " audio packets are not a run of the source's";
  const double audioSeconds = kuvo::test::ProbeDouble(out, "a:0", "stream=duration");
  EXPECT_NEAR(audioSeconds, 1.2, 0.1);

  // A flat picture: no spherical side data, no panorama box, and the
  // program's probe does not call it stitched.
  const std::string sideData = RunCommand("ffprobe -v error -show_streams -show_entries side_data '" + out + "'");
  EXPECT_EQ(sideData.find("spherical"), std::string::npos) << sideData;
  EXPECT_EQ(sideData.find("projection"), std::string::npos) << sideData;
  EXPECT_FALSE(kuvo::test::ProbeSaysEquirectangular(out));
  const CliRun probe = RunCli({"probe", out});
  EXPECT_NE(probe.output.find("Stitched:     no"), std::string::npos) << probe.output;
}

// A stitched panorama is reframed too: its front is where yaw 0 looks.
TEST(ReframeCliTest, PanoramaSourceShowsItsFront) {
  Scratch dir;
  const std::string clip = SceneClip(dir, 640, 1);
  const CliRun stitched = RunCli({"convert", clip, "--output-dir", dir.dir, "--quality", "high"});
  ASSERT_EQ(stitched.status, 0) << stitched.output;
  std::string panorama = stitched.output;
  while (!panorama.empty() && panorama.back() == '\n') panorama.pop_back();
  panorama = panorama.substr(panorama.rfind('\n') + 1);
  const CliRun run = RunCli({"reframe", panorama, dir / "flat.mp4", "--key", "0,0,0,80", "--size", "320x180",
                             "--quality", "high", "--end", "0.2"});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<uint8_t> f = FrameRgb(dir / "flat.mp4", 0, dir / "first");
  ASSERT_EQ(f.size(), size_t(320 * 180 * 3));
  const uint8_t* p = f.data() + (size_t(90) * 320 + 160) * 3;
  EXPECT_TRUE(p[0] > 180 && p[1] < 80 && p[2] < 80) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
}

TEST(ReframeCliTest, StopsAndFailuresLeaveNothing) {
  Scratch dir;
  const std::string clip = SceneClip(dir, 1280, 5);
  const std::set<std::string> before = Everything(dir.dir);

  // A path file the reader refuses, and keys no mode takes.
  Spit(dir / "bad.json", R"({"version": 1, "mode": "tile", "keys": [{"time": 1, "yaw": 0, "pitch": 95, "fov": 90}]})");
  const CliRun bad = RunCli({"reframe", clip, dir / "out.mp4", "--path", dir / "bad.json"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.output.find("keys[0].pitch: 95 is outside -90..90"), std::string::npos) << bad.output;
  const CliRun badKey = RunCli({"reframe", clip, dir / "out.mp4", "--key", "0,0,0,150"});
  EXPECT_EQ(badKey.status, 2);
  EXPECT_NE(badKey.output.find("keys[0].fov"), std::string::npos) << badKey.output;
  // Not a 360 video: a plain recording has no lens to look through.
  const std::string plain = dir / "plain.mp4";
  RunCommand("ffmpeg -v error -f lavfi -i testsrc=size=320x160:rate=25 -t 1 -pix_fmt yuv420p '" + plain + "'");
  const CliRun flat = RunCli({"reframe", plain, dir / "out.mp4", "--key", "0,0,0,90"});
  EXPECT_EQ(flat.status, 1) << flat.output;
  // An existing output is kept unless --overwrite says otherwise.
  Spit(dir / "kept.mp4", "mine");
  const CliRun exists = RunCli({"reframe", clip, dir / "kept.mp4", "--key", "0,0,0,90", "--end", "0.2"});
  EXPECT_EQ(exists.status, 1);
  EXPECT_EQ(Slurp(dir / "kept.mp4"), "mine");
  // A range holding no frame (inside the 40 ms between two, or past the
  // video's end) is a bad argument, said as such, and writes nothing.
  for (const auto& [start, end] : {std::pair{"0.61", "0.63"}, std::pair{"6", "7"}}) {
    const CliRun empty =
        RunCli({"reframe", clip, dir / "empty.mp4", "--key", "0,0,0,90", "--start", start, "--end", end});
    EXPECT_EQ(empty.status, 2) << start << ": " << empty.output;
    EXPECT_NE(empty.output.find("no frame of the video lies between --start and --end"), std::string::npos)
        << empty.output;
  }
  std::remove(plain.c_str());
  std::remove((dir / "kept.mp4").c_str());
  std::remove((dir / "bad.json").c_str());
  EXPECT_EQ(Everything(dir.dir), before);

  // Ctrl-C in the middle: exit 130, no output, no temporary file.
  const int pid = StartCli({"reframe", clip, dir / "stopped.mp4", "--key", "0,270,0,90", "--key", "5,90,0,60",
                            "--size", "1920x1080"});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  EXPECT_EQ(Everything(dir.dir), before);
  EXPECT_FALSE(HasTemporaryFile(dir.dir));
}

}  // namespace
