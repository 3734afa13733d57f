// kuvo-cli record as a user runs it: a camera clip with sound played through
// the player and renderer, a part of it recorded, the file judged by ffprobe
// and ffmpeg, and one recorded picture compared with the same view drawn by
// kuvo-cli view (so a picture upside down cannot pass).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/convert/media_probe.h"

namespace kuvo {
namespace {

// Mean grey level of each of `bands` horizontal bands of a picture, read by
// ffmpeg at 1920 x 960.
std::vector<double> BandProfile(const std::string& command, int bands) {
  const std::string raw = test::RunCommand(command + " -vf scale=1920:960,format=gray -frames:v 1 -f rawvideo - 2>/dev/null");
  std::vector<double> profile(bands, 0.0);
  if (raw.size() != 1920u * 960u) return {};
  const int rowsPerBand = 960 / bands;
  for (int y = 0; y < 960; ++y) {
    double sum = 0;
    for (int x = 0; x < 1920; ++x) sum += static_cast<uint8_t>(raw[size_t(y) * 1920 + x]);
    profile[y / rowsPerBand] += sum / 1920 / rowsPerBand;
  }
  return profile;
}

double Distance(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0;
  for (size_t i = 0; i < a.size(); ++i) d += std::fabs(a[i] - b[i]);
  return d;
}

TEST(RecordCli, RecordsAViewWithTheSoundFromTheStart) {
  test::TempDir dir;
  const std::string clip = dir.path + "camera.mp4";
  int status = 0;
  test::RunCommand(std::string(KUVO_SCENE) + " dual-video '" + clip + "' --size 640x320 --seconds 4 2>&1", &status);
  ASSERT_EQ(status, 0);
  const std::string out = dir.path + "ScreenRecord_cli.mp4";
  const std::string printed = test::RunCommand(std::string(KUVO_CLI) + " record '" + clip + "' '" + out +
                                                   "' --start 1 --seconds 2 --mode sphere --yaw 40 --size 960x480 2>/dev/null",
                                               &status);
  ASSERT_EQ(status, 0) << printed;
  EXPECT_NE(printed.find(out), std::string::npos);

  const auto video = test::Probe(out, "v:0", "stream=codec_name,width,height,duration");
  ASSERT_EQ(video.size(), 1u);
  EXPECT_EQ(video[0].at("codec_name"), "h264");
  EXPECT_EQ(video[0].at("width"), "1920");
  EXPECT_EQ(video[0].at("height"), "960");
  const double seconds = std::atof(video[0].at("duration").c_str());
  EXPECT_GT(seconds, 1.2);
  const auto audio = test::Probe(out, "a:0", "stream=codec_name,duration");
  ASSERT_EQ(audio.size(), 1u);
  EXPECT_EQ(audio[0].at("codec_name"), "aac");
  EXPECT_NEAR(std::atof(audio[0].at("duration").c_str()), seconds, 0.15);
  EXPECT_EQ(test::RunCommand("ffmpeg -v error -i '" + out + "' -f null - 2>&1", &status), "");

  // The same view drawn as a picture: the recorded picture has the same
  // bands of sky and ground, top row first.
  const std::string view = dir.path + "view.png";
  test::RunCommand(std::string(KUVO_CLI) + " view '" + clip + "' --mode sphere --yaw 40 --size 960x480 -o '" + view +
                       "' 2>&1",
                   &status);
  ASSERT_EQ(status, 0);
  const auto recorded = BandProfile("ffmpeg -v error -ss 0.5 -i '" + out + "'", 12);
  const auto drawn = BandProfile("ffmpeg -v error -i '" + view + "'", 12);
  ASSERT_EQ(recorded.size(), 12u);
  ASSERT_EQ(drawn.size(), 12u);
  std::vector<double> flipped(drawn.rbegin(), drawn.rend());
  EXPECT_LT(Distance(recorded, drawn), Distance(recorded, flipped));
  EXPECT_LT(Distance(recorded, drawn) / 12, 25.0);
}

TEST(RecordCli, RefusesWhatItCannotRecord) {
  test::TempDir dir;
  int status = 0;
  test::RunCommand(std::string(KUVO_CLI) + " record 2>&1", &status);
  EXPECT_EQ(status, 2);
  test::RunCommand(std::string(KUVO_CLI) + " record '" + dir.path + "none.mp4' '" + dir.path + "o.mp4' 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(test::FileExists(dir.path + "o.mp4"));

  // An existing output is refused before anything plays, unless replacing
  // it was asked for.
  std::FILE* f = std::fopen((dir.path + "o.mp4").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("keep me", f);
  std::fclose(f);
  const std::string said = test::RunCommand(std::string(KUVO_CLI) + " record '" + dir.path + "none.mp4' '" +
                                                dir.path + "o.mp4' 2>&1",
                                            &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(said.find("exists already (give --overwrite"), std::string::npos) << said;
  EXPECT_EQ(test::RunCommand("cat '" + dir.path + "o.mp4'"), "keep me");
}

}  // namespace
}  // namespace kuvo
