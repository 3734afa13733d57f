// The screen recorder end to end: pictures pushed as the renderer pushes
// them, the file judged by ffprobe and ffmpeg (codec, size, durations, a
// clean decode), the copied sound compared packet by packet with the source.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "record/screen_record_encoder.h"
#include "tests/convert/media_probe.h"

namespace kuvo {
namespace {

std::string MakeSource(const std::string& dir, bool sound, double seconds = 4) {
  const std::string path = dir + (sound ? "with_sound.mp4" : "silent.mp4");
  const std::string audio = sound ? " -f lavfi -i sine=frequency=330:sample_rate=48000 -c:a aac -b:a 96k" : "";
  int status = 0;
  test::RunCommand("ffmpeg -v error -f lavfi -i testsrc=size=640x320:rate=30" + audio + " -t " +
                       std::to_string(seconds) + " -c:v libx264 -pix_fmt yuv420p '" + path + "' 2>&1",
                   &status);
  EXPECT_EQ(status, 0);
  return path;
}

// A picture with a bar that moves with `index`.
std::vector<uint8_t> Picture(int width, int height, int index) {
  std::vector<uint8_t> p(size_t(width) * height * 4, 0x40);
  const int x0 = (index * 16) % width;
  for (int y = 0; y < height; ++y) {
    for (int x = x0; x < std::min(width, x0 + 32); ++x) {
      uint8_t* px = &p[(size_t(y) * width + x) * 4];
      px[0] = 0xF0, px[1] = 0xF0, px[2] = 0xF0, px[3] = 0xFF;
    }
  }
  return p;
}

// Pushes pictures for `ms` as a drawing thread at `drawFps` would.
void Record(ScreenRecordEncoder& encoder, int ms, int drawFps = 60) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  int index = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (encoder.WantsFrame()) {
      const auto p = Picture(960, 480, index++);
      ASSERT_EQ(encoder.PushFrame(p.data(), 960, 480, false), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 / drawFps));
  }
}

struct AudioPacket {
  double time = 0;
  std::string hash;
};

// Sound packets of a file with their times and MD5 sums (ffmpeg's framemd5).
std::vector<AudioPacket> AudioPackets(const std::string& input, const std::string& before = "") {
  const std::string text = test::RunCommand("ffmpeg -v error " + before + " -i '" + input +
                                            "' -map 0:a -c copy -f framemd5 - 2>/dev/null");
  std::vector<AudioPacket> packets;
  std::istringstream lines(text);
  std::string line, tb;
  double timebase = 1;
  while (std::getline(lines, line)) {
    if (line.rfind("#tb 0:", 0) == 0) {
      int num = 1, den = 1;
      std::sscanf(line.c_str(), "#tb 0: %d/%d", &num, &den);
      timebase = double(num) / den;
    }
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::istringstream parts(line);
    std::string field;
    while (std::getline(parts, field, ',')) f.push_back(field.substr(field.find_first_not_of(' ')));
    if (f.size() >= 6) packets.push_back({std::atof(f[1].c_str()) * timebase, f[5]});
  }
  return packets;
}

TEST(ScreenRecord, RecordingFromTheMiddleCopiesTheSoundFromThere) {
  test::TempDir dir;
  const std::string source = MakeSource(dir.path, true);
  const std::string output = dir.path + "ScreenRecord_test.mp4";
  ScreenRecordEncoder encoder(KUVO_CONVERT_LIBRARY);
  ASSERT_EQ(encoder.OpenRecording(source.c_str(), output.c_str()), 0);
  ASSERT_TRUE(encoder.HasAudio());
  EXPECT_FLOAT_EQ(encoder.FrameRate(), 15.0f);  // half of a 30 fps source
  ASSERT_EQ(encoder.SeekAudio(1000), 0);
  Record(encoder, 2000);
  ASSERT_EQ(encoder.CloseRecording(), 0);
  const ScreenRecordStats stats = encoder.Stats();
  EXPECT_GE(stats.nEncoded, 20u);

  // Only the finished file is left in the folder: no side file, no temporary.
  EXPECT_EQ(test::RunCommand("ls -A '" + dir.path + "' | sort | tr '\\n' ' '"),
            "ScreenRecord_test.mp4 with_sound.mp4 ");
  const auto video = test::Probe(output, "v:0", "stream=codec_name,width,height,duration");
  ASSERT_EQ(video.size(), 1u);
  EXPECT_EQ(video[0].at("codec_name"), "h264");
  EXPECT_EQ(video[0].at("width"), "1920");
  EXPECT_EQ(video[0].at("height"), "960");
  const double videoSeconds = std::atof(video[0].at("duration").c_str());
  EXPECT_NEAR(videoSeconds, 2.0, 0.35);
  const auto audio = test::Probe(output, "a:0", "stream=codec_name,duration");
  ASSERT_EQ(audio.size(), 1u);
  EXPECT_EQ(audio[0].at("codec_name"), "aac");
  EXPECT_NEAR(std::atof(audio[0].at("duration").c_str()), videoSeconds, 0.1);
  int status = 0;
  EXPECT_EQ(test::RunCommand("ffmpeg -v error -i '" + output + "' -f null - 2>&1", &status), "");
  EXPECT_EQ(status, 0);

  // The sound starts at time 0 with the source's packet at or before 1 s,
  // and goes on byte for byte.
  const std::vector<AudioPacket> copied = AudioPackets(output);
  const std::vector<AudioPacket> original = AudioPackets(source);
  ASSERT_FALSE(copied.empty());
  EXPECT_DOUBLE_EQ(copied[0].time, 0.0);
  size_t first = 0;
  for (size_t i = 0; i < original.size(); ++i) {
    if (original[i].time <= 1.0 + 1e-9) first = i;
  }
  ASSERT_LE(first + copied.size(), original.size());
  for (size_t i = 0; i < copied.size(); ++i) ASSERT_EQ(copied[i].hash, original[first + i].hash) << i;
  // What ffmpeg's own seek and copy gives, from its first packet on.
  const std::vector<AudioPacket> ffmpegCopy = AudioPackets(source, "-ss 1");
  ASSERT_FALSE(ffmpegCopy.empty());
  size_t ffmpegFirst = 0;
  while (ffmpegFirst < original.size() && original[ffmpegFirst].hash != ffmpegCopy[0].hash) ++ffmpegFirst;
  ASSERT_LT(ffmpegFirst, original.size());
  for (size_t i = ffmpegFirst > first ? ffmpegFirst - first : 0; i < copied.size() && i + first - ffmpegFirst < ffmpegCopy.size(); ++i) {
    ASSERT_EQ(copied[i].hash, ffmpegCopy[i + first - ffmpegFirst].hash) << i;
  }
}

TEST(ScreenRecord, ASilentSourceGivesOneVideoTrack) {
  test::TempDir dir;
  const std::string source = MakeSource(dir.path, false, 2);
  const std::string output = dir.path + "out.mp4";
  ScreenRecordEncoder encoder(KUVO_CONVERT_LIBRARY);
  ASSERT_EQ(encoder.OpenRecording(source.c_str(), output.c_str()), 0);
  EXPECT_FALSE(encoder.HasAudio());
  Record(encoder, 800);
  ASSERT_EQ(encoder.CloseRecording(), 0);
  EXPECT_EQ(test::Probe(output, "v", "stream=codec_type").size(), 1u);
  EXPECT_EQ(test::Probe(output, "a", "stream=codec_type").size(), 0u);
  int status = 0;
  EXPECT_EQ(test::RunCommand("ffmpeg -v error -i '" + output + "' -f null - 2>&1", &status), "");
}

TEST(ScreenRecord, AFullQueueDropsTheOldestPictureInsteadOfGrowing) {
  test::TempDir dir;
  const std::string source = MakeSource(dir.path, true, 2);
  const std::string output = dir.path + "out.mp4";
  // Each picture takes the encoder 200 ms, far longer than pushing one.
  ScreenRecordEncoder encoder(KUVO_SLOW_RESCALE_LIBRARY);
  ASSERT_EQ(encoder.OpenRecording(source.c_str(), output.c_str()), 0);
  const auto p = Picture(1920, 960, 3);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 60; ++i) ASSERT_EQ(encoder.PushFrame(p.data(), 1920, 960, false), 0);
  const auto pushing = std::chrono::steady_clock::now() - start;
  EXPECT_GT(encoder.Stats().nDropped, 0u);
  ASSERT_EQ(encoder.CloseRecording(), 0);
  // Every picture is accounted for: written or dropped. Pictures this large
  // (7 MiB) may wait only four at a time (32 MiB), so beyond what the
  // encoder took while they came, at most four and the one in its hands
  // are written.
  const ScreenRecordStats stats = encoder.Stats();
  const auto takenWhilePushing = pushing / std::chrono::milliseconds(200) + 1;
  EXPECT_LE(stats.nEncoded, static_cast<uint64_t>(takenWhilePushing) + 5);
  EXPECT_EQ(stats.nPushed, 60u);
  EXPECT_EQ(stats.nEncoded + stats.nDropped + stats.nFailed, stats.nPushed);
  int status = 0;
  EXPECT_EQ(test::RunCommand("ffmpeg -v error -i '" + output + "' -f null - 2>&1", &status), "");
}

TEST(ScreenRecord, FailuresLeaveNoFile) {
  test::TempDir dir;
  const std::string source = MakeSource(dir.path, false, 1);
  {
    ScreenRecordEncoder missing("/nonexistent/libconvert.so");
    EXPECT_EQ(missing.OpenRecording(source.c_str(), (dir.path + "a.mp4").c_str()), kRecordNoConverter);
  }
  ScreenRecordEncoder encoder(KUVO_CONVERT_LIBRARY);
  EXPECT_EQ(encoder.OpenRecording(nullptr, (dir.path + "b.mp4").c_str()), kRecordNoPath);
  EXPECT_EQ(encoder.OpenRecording((dir.path + "none.mp4").c_str(), (dir.path + "c.mp4").c_str()),
            kRecordSourceUnreadable);
  EXPECT_NE(encoder.OpenRecording(source.c_str(), (dir.path + "no/such/folder/d.mp4").c_str()), 0);
  // Opened, but stopped before a picture came: nothing worth a file.
  ASSERT_EQ(encoder.OpenRecording(source.c_str(), (dir.path + "e.mp4").c_str()), 0);
  EXPECT_EQ(encoder.CloseRecording(), kRecordNothingRecorded);
  EXPECT_EQ(test::RunCommand("ls -A '" + dir.path + "'"), "silent.mp4\n");
}

}  // namespace
}  // namespace kuvo
