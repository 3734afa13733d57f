// The video job end to end on dual-fisheye camera videos of the procedural
// scene: what comes out plays, is marked as a panorama, and shows the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "calibration/spherical_metadata.h"
#include "export/job_arguments.h"
#include "tests/convert/camera_video.h"
#include "tests/convert/media_probe.h"

using namespace kuvo;
using namespace kuvo::test;

namespace {

constexpr int kWidth = 512;

// Frame `index` of a video as full-range luma, decoded by ffmpeg.
std::vector<uint8_t> DecodeLuma(const std::string& path, int index, int width, int height) {
  const std::string raw = RunCommand("ffmpeg -v error -i '" + path + "' -vf 'select=eq(n\\," +
                                     std::to_string(index) + ")' -frames:v 1 -f rawvideo -pix_fmt gray -");
  if (raw.size() != static_cast<size_t>(width) * height) return {};
  return std::vector<uint8_t>(raw.begin(), raw.end());
}

double Mean(const std::vector<uint8_t>& v) {
  double s = 0;
  for (uint8_t x : v) s += x;
  return v.empty() ? 0 : s / v.size();
}

// PSNR of `got` against `want` in blocks of kBlock x kBlock samples (the
// fisheye frame holds fewer pixels per degree than the panorama towards the
// circle edges, so single-pixel detail of the scene cannot come back), over
// the columns of the unturned panorama that lie outside the two seam bands.
constexpr int kBlock = 4;
double PsnrOutsideSeams(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int width, int height,
                        int rotation) {
  double sum = 0;
  size_t n = 0;
  const int panoramaWidth = rotation == 90 ? height : width;
  const int band = panoramaWidth / 24;
  for (int by = 0; by + kBlock <= height; by += kBlock) {
    for (int bx = 0; bx + kBlock <= width; bx += kBlock) {
      const int column = rotation == 90 ? by : bx;
      if (std::abs(column - panoramaWidth / 4) < band || std::abs(column - 3 * panoramaWidth / 4) < band) continue;
      double g = 0, w = 0;
      for (int y = by; y < by + kBlock; ++y) {
        for (int x = bx; x < bx + kBlock; ++x) {
          g += got[size_t(y) * width + x];
          w += want[size_t(y) * width + x];
        }
      }
      const double d = (g - w) / (kBlock * kBlock);
      sum += d * d;
      ++n;
    }
  }
  const double mse = sum / n;
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The stitcher's sample j lies at longitude -pi + j * 2 pi / W (and row i
// likewise), where the scene's pixel j covers the interval that starts
// there: the scene read at the stitcher's positions is the mean of each
// pixel with its neighbours above and to the left.
std::vector<uint8_t> AtStitchSamples(const std::vector<uint8_t>& scene, int width, int height) {
  std::vector<uint8_t> out(scene.size());
  for (int y = 0; y < height; ++y) {
    const int above = y > 0 ? y - 1 : 0;
    for (int x = 0; x < width; ++x) {
      const int left = (x + width - 1) % width;
      const int sum = scene[size_t(y) * width + x] + scene[size_t(y) * width + left] +
                      scene[size_t(above) * width + x] + scene[size_t(above) * width + left];
      out[size_t(y) * width + x] = static_cast<uint8_t>((sum + 2) / 4);
    }
  }
  return out;
}

class StitchedVideo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    CameraClipSettings clip;
    clip.width = kWidth;
    clip.frames = 30;
    std::string error;
    input_ = dir_->path + "CAM.MP4";
    ASSERT_TRUE(WriteCameraVideo(input_, TestCamera(), clip, &error)) << error;
    sceneLuma_ = AtStitchSamples(LumaOf(SceneAt(kWidth)), kWidth, kWidth / 2);
  }
  static void TearDownTestSuite() { delete dir_; }

  static TempDir* dir_;
  static std::string input_;
  static std::vector<uint8_t> sceneLuma_;
};
TempDir* StitchedVideo::dir_ = nullptr;
std::string StitchedVideo::input_;
std::vector<uint8_t> StitchedVideo::sceneLuma_;

}  // namespace

TEST_F(StitchedVideo, EveryQualityPlaysIsMarkedAndShowsTheScene) {
  struct Case {
    exporter::Quality quality;
    int frames;
  };
  for (const Case c : {Case{exporter::Quality::kLow, 15}, Case{exporter::Quality::kMedium, 30},
                       Case{exporter::Quality::kHigh, 30}}) {
    SCOPED_TRACE(static_cast<int>(c.quality));
    const std::string out = dir_->path + "out" + std::to_string(static_cast<int>(c.quality)) + ".mp4";
    ASSERT_EQ(SynthTrans(exporter::BuildConvertArguments(input_, out, {0, 1000}, c.quality, false), 0,
                         exporter::HighQualityFlag(c.quality, false)),
              0);
    const auto video = Probe(out, "v:0", "stream=codec_name,width,height,nb_frames,duration");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].at("codec_name"), "h264");
    EXPECT_EQ(video[0].at("width"), std::to_string(kWidth));
    EXPECT_EQ(video[0].at("height"), std::to_string(kWidth / 2));
    EXPECT_EQ(video[0].at("nb_frames"), std::to_string(c.frames));
    const auto audio = Probe(out, "a:0", "stream=codec_name,duration");
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0].at("codec_name"), "aac");
    EXPECT_NEAR(std::atof(audio[0].at("duration").c_str()), std::atof(video[0].at("duration").c_str()), 0.1);
    EXPECT_EQ(IsStitchedMp4(out.c_str()), 1);
    EXPECT_TRUE(ProbeSaysEquirectangular(out));

    const auto luma = DecodeLuma(out, c.frames / 2, kWidth, kWidth / 2);
    ASSERT_FALSE(luma.empty());
    const double psnr = PsnrOutsideSeams(luma, sceneLuma_, kWidth, kWidth / 2, 0);
    EXPECT_GE(psnr, 28.0);
    RecordProperty("psnr_quality_" + std::to_string(static_cast<int>(c.quality)), std::to_string(psnr));
  }
}

TEST_F(StitchedVideo, RotationNinetyTurnsThePictureClockwise) {
  const std::string out = dir_->path + "turned.mp4";
  ASSERT_EQ(SynthTrans(exporter::BuildConvertArguments(input_, out, {0, 1000}, exporter::Quality::kMedium, false),
                       90),
            0);
  const int w = kWidth / 2, h = kWidth;
  EXPECT_EQ(ProbeDouble(out, "v:0", "stream=width"), w);
  EXPECT_EQ(ProbeDouble(out, "v:0", "stream=height"), h);
  // Sample (tx, ty) of the turned picture is (ty, H - 1 - tx) of the scene.
  std::vector<uint8_t> turned(size_t(w) * h);
  for (int ty = 0; ty < h; ++ty) {
    for (int tx = 0; tx < w; ++tx) turned[size_t(ty) * w + tx] = sceneLuma_[size_t(w - 1 - tx) * kWidth + ty];
  }
  const auto luma = DecodeLuma(out, 10, w, h);
  ASSERT_FALSE(luma.empty());
  EXPECT_GE(PsnrOutsideSeams(luma, turned, w, h, 90), 28.0);
  // Turned the other way round, the picture does not match.
  std::vector<uint8_t> wrongWay(size_t(w) * h);
  for (int ty = 0; ty < h; ++ty) {
    for (int tx = 0; tx < w; ++tx) wrongWay[size_t(ty) * w + tx] = sceneLuma_[size_t(tx) * kWidth + (h - 1 - ty)];
  }
  EXPECT_LT(PsnrOutsideSeams(luma, wrongWay, w, h, 90), 20.0);
}

TEST_F(StitchedVideo, StartAndLengthCutTheAskedFrames) {
  CameraClipSettings clip;
  clip.width = 256;
  clip.frames = 90;
  clip.brightnessRamp = true;
  const std::string ramp = dir_->path + "ramp.mp4";
  std::string error;
  ASSERT_TRUE(WriteCameraVideo(ramp, TestCamera(), clip, &error)) << error;
  const std::string whole = dir_->path + "whole.mp4", part = dir_->path + "part.mp4";
  ASSERT_EQ(SynthTrans({"ffmpeg", "-d", "-i", ramp, "-b:v", "4M", whole}), 0);
  // 1 s in, 1 s long: output frames are input frames 30 to 59.
  ASSERT_EQ(SynthTrans({"ffmpeg", "-d", "-ss", "1", "-i", ramp, "-t", "1", "-b:v", "4M", part}), 0);
  EXPECT_EQ(ProbeDouble(part, "v:0", "stream=nb_frames"), 30);
  EXPECT_NEAR(ProbeDouble(part, "v:0", "stream=duration"), 1.0, 0.05);
  EXPECT_NEAR(ProbeDouble(part, "a:0", "stream=duration"), 1.0, 0.1);
  for (const auto& [partFrame, wholeFrame] : {std::pair{0, 30}, std::pair{29, 59}}) {
    const double got = Mean(DecodeLuma(part, partFrame, 256, 128));
    // Neighbouring frames differ by about one level of mean luma.
    EXPECT_NEAR(got, Mean(DecodeLuma(whole, wholeFrame, 256, 128)), 0.45) << partFrame;
    EXPECT_GT(std::abs(got - Mean(DecodeLuma(whole, wholeFrame - 1, 256, 128))), 0.45) << partFrame;
  }
}

TEST_F(StitchedVideo, BitRateFollowsTheVector) {
  CameraClipSettings clip;
  clip.width = 512;
  clip.frames = 60;
  clip.noise = 24;  // hard to compress: the encoder must spend what it is given
  const std::string noisy = dir_->path + "noisy.mp4";
  std::string error;
  ASSERT_TRUE(WriteCameraVideo(noisy, TestCamera(), clip, &error)) << error;
  for (int kbits : {1000, 3000}) {
    const std::string out = dir_->path + "rate" + std::to_string(kbits) + ".mp4";
    ASSERT_EQ(SynthTrans({"ffmpeg", "-d", "-i", noisy, "-b:v", std::to_string(kbits) + "k", "-preset", "veryfast",
                          out}),
              0);
    const double rate = ProbeDouble(out, "v:0", "stream=bit_rate") / 1000;
    EXPECT_GT(rate, kbits * 0.7);
    EXPECT_LT(rate, kbits * 1.3);
  }
}
