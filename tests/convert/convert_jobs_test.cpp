// Jobs of libconvert.so that need no lens geometry: stream copy, merge,
// errors, stop (and the process's huge-page setting around a job), and the
// screen recorder's colour conversion. The library is
// loaded through the engine binding, as the program loads it.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "calibration/spherical_metadata.h"
#include "export/job_arguments.h"
#include "platform/shared_library.h"
#include "tests/convert/media_probe.h"
#include "tools/fixtures/camera_files.h"
#include "tools/scene/scene_camera_files.h"

using namespace kuvo;
using namespace kuvo::test;

namespace {

// The library's progress callback: user is the fixture's vector, so each percentage is appended,
// and a null user is ignored.
void RecordProgress(float percent, void* user) {
  if (user) static_cast<std::vector<float>*>(user)->push_back(percent);
}

// Progress must never go back and must run from exactly 0 to exactly 100; an empty record ends the
// check before front() or back() is read.
void ExpectMonotoneTo100(const std::vector<float>& p) {
  ASSERT_FALSE(p.empty());
  for (size_t i = 1; i < p.size(); ++i) EXPECT_GE(p[i], p[i - 1]) << i;
  EXPECT_EQ(p.front(), 0.0f);
  EXPECT_EQ(p.back(), 100.0f);
}

// A plain 30 fps pattern video with no lens record, so 45 frames last 1.5 s; a write failure is
// reported without stopping the test, and the path is returned anyway.
std::string MakeVideo(const TempDir& dir, const std::string& name, int width, int height, int frames,
                      bool audio = true) {
  fixtures::ClipSettings clip;
  clip.width = width;
  clip.height = height;
  clip.fps = 30;
  clip.frames = frames;
  clip.audio = audio;
  std::string error;
  const std::string path = dir.path + name;
  EXPECT_TRUE(fixtures::WriteMp4Video(path, clip, fixtures::PatternFrames(), &error)) << error;
  return path;
}

class ConvertJobs : public ::testing::Test {
 protected:
  // Fails if the library's entry point did not bind, then points the progress callback at this
  // test's vector; TearDown unregisters it so nothing writes into the vector once the fixture is
  // destroyed.
  void SetUp() override {
    ASSERT_NE(ConvertLibrary().synth_trans, nullptr) << "libconvert.so not bound";
    progress_.clear();
    ConvertLibrary().setposition_callback(&RecordProgress, &progress_);
  }
  void TearDown() override { ConvertLibrary().setposition_callback(nullptr, nullptr); }
  std::vector<float> progress_;
  TempDir dir_;
};

}  // namespace

// The packet hashes must match the input's one for one, while the output still carries the
// stitched and equirectangular marks.
TEST_F(ConvertJobs, StreamCopyKeepsEveryPacketAndMarksTheOutput) {
  const std::string in = MakeVideo(dir_, "in.mp4", 128, 64, 45);
  const std::string out = dir_.path + "copy.mp4";
  ASSERT_EQ(SynthTrans(exporter::BuildConvertArguments(in, out, {0, 2000}, exporter::Quality::kHigh, true)), 0);
  EXPECT_EQ(PacketHashes(out), PacketHashes(in));
  EXPECT_EQ(IsStitchedMp4(out.c_str()), 1);
  EXPECT_TRUE(ProbeSaysEquirectangular(out));
  ExpectMonotoneTo100(progress_);
}

TEST_F(ConvertJobs, StreamCopyRangeStartsAtAKeyFrame) {
  fixtures::ClipSettings clip;
  clip.width = 128;
  clip.height = 64;
  clip.fps = 30;
  clip.frames = 120;
  std::string error;
  const std::string in = dir_.path + "in.mp4";
  ASSERT_TRUE(fixtures::WriteMp4Video(in, clip, fixtures::PatternFrames(), &error)) << error;
  const std::string out = dir_.path + "part.mp4";
  // 120 frames at 30 fps make 4 s, so a 2 s range from 1 s lies wholly inside the clip.
  ASSERT_EQ(SynthTrans({"ffmpeg", "-ss", "1", "-i", in, "-t", "2", "-c", "copy", out}), 0);
  const double duration = ProbeDouble(out, "v:0", "stream=duration");
  // Starts at the key frame at or before 1 s (the fixture's only key frame
  // may be the first), ends at 3 s.
  EXPECT_LE(duration, 3.05);
  EXPECT_GE(duration, 1.95);
  // The kept packets are shifted so that the output's video starts at zero.
  EXPECT_EQ(ProbeDouble(out, "v:0", "stream=start_time"), 0);
}

// Listing a, b, a shows that a file may appear twice and that the streams add up: 60 + 45 + 60 =
// 165 frames and 2 * da + db seconds for video and audio.
TEST_F(ConvertJobs, MergeJoinsStitchedFilesEndToEnd) {
  const std::string a = dir_.path + "a.mp4", b = dir_.path + "b.mp4";
  std::string error;
  fixtures::ClipSettings clip;
  clip.width = 128;
  clip.height = 64;
  clip.fps = 30;
  clip.frames = 60;
  ASSERT_TRUE(fixtures::WriteStitchedVideo(a, clip, fixtures::PatternFrames(), &error)) << error;
  clip.frames = 45;
  ASSERT_TRUE(fixtures::WriteStitchedVideo(b, clip, fixtures::PatternFrames(), &error)) << error;
  const std::string list = dir_.path + "filelist.txt";
  FILE* f = std::fopen(list.c_str(), "w");
  std::fputs(exporter::BuildConcatList({a, b, a}).c_str(), f);
  std::fclose(f);
  const std::string out = dir_.path + "merged.mp4";
  ASSERT_EQ(SynthTrans(exporter::BuildMergeArguments(list, out)), 0);

  const double da = ProbeDouble(a, "v:0", "stream=duration"), db = ProbeDouble(b, "v:0", "stream=duration");
  EXPECT_NEAR(ProbeDouble(out, "v:0", "stream=duration"), 2 * da + db, 0.1);
  EXPECT_NEAR(ProbeDouble(out, "a:0", "stream=duration"), 2 * da + db, 0.15);
  EXPECT_EQ(ProbeDouble(out, "v:0", "stream=nb_frames"), 60 + 45 + 60);
  EXPECT_EQ(IsStitchedMp4(out.c_str()), 1);
  // Every packet arrives whole: the joined file decodes without an error.
  int status = 0;
  // The null muxer decodes every frame and writes nothing, so any decode error shows as a line in
  // log.
  const std::string log = RunCommand("ffmpeg -v error -i '" + out + "' -f null - 2>&1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log, "");
  ExpectMonotoneTo100(progress_);
}

// Every case writes to the same out path, so a file left by one case would also fail the checks of
// all later cases.
TEST_F(ConvertJobs, FailuresHaveTheirCodesAndLeaveNoOutput) {
  const std::string in = MakeVideo(dir_, "in.mp4", 128, 64, 10);
  const std::string small = MakeVideo(dir_, "small.mp4", 64, 32, 10);
  const std::string text = dir_.path + "notes.mp4";
  FILE* f = std::fopen(text.c_str(), "w");
  std::fputs("not a video at all", f);
  std::fclose(f);
  // Writes a concat list into the temp folder and returns its path; nolist.txt is never written,
  // giving a list that does not exist.
  auto writeList = [&](const std::string& name, const std::vector<std::string>& files) {
    const std::string path = dir_.path + name;
    FILE* l = std::fopen(path.c_str(), "w");
    std::fputs(exporter::BuildConcatList(files).c_str(), l);
    std::fclose(l);
    return path;
  };
  const std::string out = dir_.path + "out.mp4";
  struct Case {
    std::vector<std::string> args;
    int expected;
  };
  // text has an .mp4 name but holds text, small (64 x 32) differs in size from in (128 x 64), and
  // dir_.path as the output is a folder.
  const std::vector<Case> cases = {
      {{"ffmpeg", "-i", in, "-vf", "hflip", out}, KUVO_CONVERT_ERR_ARGUMENTS},
      {{"ffmpeg", "-i", dir_.path + "missing.mp4", "-c", "copy", out}, KUVO_CONVERT_ERR_INPUT},
      {{"ffmpeg", "-i", text, "-b:v", "1M", out}, KUVO_CONVERT_ERR_INPUT},
      // A plain video has no calibration record to stitch with.
      {{"ffmpeg", "-d", "-i", in, "-b:v", "1M", out}, KUVO_CONVERT_ERR_NOT_CAMERA_FILE},
      // A sound video, but no frame in the range: past its end, or between two frames (0 and 40 ms).
      {{"ffmpeg", "-ss", "100", "-i", in, "-b:v", "1M", out}, KUVO_CONVERT_ERR_EMPTY_RANGE},
      {{"ffmpeg", "-ss", "00:00:00.010", "-i", in, "-t", "00:00:00.020", "-b:v", "1M", out},
       KUVO_CONVERT_ERR_EMPTY_RANGE},
      {{"ffmpeg", "-i", in, "-c", "copy", dir_.path + "no/such/folder/out.mp4"}, KUVO_CONVERT_ERR_CREATE_OUTPUT},
      {{"ffmpeg", "-i", in, "-b:v", "1M", dir_.path}, KUVO_CONVERT_ERR_CREATE_OUTPUT},
      {{"ffmpeg", "-f", "concat", "-i", writeList("l1.txt", {in, dir_.path + "gone.mp4"}), "-c", "copy", out},
       KUVO_CONVERT_ERR_MERGE_INPUTS},
      {{"ffmpeg", "-f", "concat", "-i", writeList("l2.txt", {in, small}), "-c", "copy", out},
       KUVO_CONVERT_ERR_MERGE_INPUTS},
      {{"ffmpeg", "-f", "concat", "-i", dir_.path + "nolist.txt", "-c", "copy", out}, KUVO_CONVERT_ERR_MERGE_INPUTS},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SynthTrans(c.args), c.expected) << c.args[1] << " " << c.args[2] << " " << c.args[3];
    EXPECT_FALSE(FileExists(out));
  }
  // Given a second argument of 45, copy arguments that otherwise succeed are refused as bad
  // arguments.
  EXPECT_EQ(SynthTrans({"ffmpeg", "-i", in, "-c", "copy", out}, 45), KUVO_CONVERT_ERR_ARGUMENTS);
}

TEST_F(ConvertJobs, StopEndsARunningJobWithinASecond) {
  const std::string in = MakeVideo(dir_, "long.mp4", 640, 320, 300);
  const std::string out = dir_.path + "out.mp4";
  std::atomic<int> result{1};
  // The job runs on its own thread while the test polls progress_, filled by the library's
  // callback, until it reaches 5% or 20 s have passed.
  std::thread job([&] { result = SynthTrans({"ffmpeg", "-i", in, "-b:v", "2M", "-preset", "medium", out}); });
  // Let it get going: progress shows the encoder writing.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((progress_.empty() || progress_.back() < 5) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A stop has to land before completion, so a job already at 100 fails the test here.
  ASSERT_LT(progress_.back(), 100);
  // The encoder's buffers get no huge pages while the job runs, and the
  // process gets its setting back afterwards.
  EXPECT_EQ(prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0), 1);
  // Timed from the stop call to the join: the job must return STOPPED within a second and leave no
  // output file.
  const auto stopAt = std::chrono::steady_clock::now();
  EXPECT_EQ(ConvertLibrary().stop_transcoding(), 0);
  job.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopAt).count();
  EXPECT_EQ(result, KUVO_CONVERT_ERR_STOPPED);
  EXPECT_LT(seconds, 1.0);
  EXPECT_FALSE(FileExists(out));
  EXPECT_EQ(prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0), 0);
  // The next job is not affected by the stop of the last one.
  EXPECT_EQ(SynthTrans({"ffmpeg", "-i", in, "-t", "0.2", "-c", "copy", out}), 0);
}

TEST(Rescale, BgraBecomesI420AtTheAskedSize) {
  const auto& lib = ConvertLibrary();
  ASSERT_NE(lib.synth_trans, nullptr);
  // rescale_csconvert is resolved by the recorder itself, not the table.
  SharedLibrary direct;
  ASSERT_TRUE(direct.LoadPath(KUVO_CONVERT_LIBRARY));
  auto rescale = reinterpret_cast<rescale_csconvert_fn>(direct.Symbol("rescale_csconvert"));
  ASSERT_NE(rescale, nullptr);

  // Top half pure red, bottom half pure blue, 64 x 32 to 32 x 16.
  const int w = 64, h = 32, ow = 32, oh = 16;
  std::vector<uint8_t> bgra(w * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &bgra[(y * w + x) * 4];
      p[0] = y < h / 2 ? 0 : 255;
      p[1] = 0;
      p[2] = y < h / 2 ? 255 : 0;
      p[3] = 255;
    }
  }
  // I420 is ow * oh luma plus two quarter-size chroma planes: 512 + 128 + 128 = 768 bytes, all
  // preset to 7.
  std::vector<uint8_t> i420(ow * oh * 3 / 2, 7);
  ASSERT_EQ(rescale(bgra.data(), i420.data(), w, h, KUVO_CONVERT_SRC_BGRA, ow, oh, 0), 0);
  const uint8_t* Y = i420.data();
  // U begins after the 512 luma bytes, and V a quarter plane later, at 640.
  const uint8_t* U = Y + ow * oh;
  const uint8_t* V = U + ow * oh / 4;
  // BT.601 limited range: red Y 81 U 90 V 240; blue Y 41 U 240 V 110.
  EXPECT_NEAR(Y[2 * ow + 5], 81, 2);
  // The samples keep clear of the colour edge: luma rows 2 and 13 of 16 (edge at 8), chroma rows 1
  // and 6 of 8 (edge at 4), in chroma planes ow / 2 = 16 wide.
  EXPECT_NEAR(Y[13 * ow + 5], 41, 2);
  EXPECT_NEAR(U[1 * ow / 2 + 3], 90, 2);
  EXPECT_NEAR(V[1 * ow / 2 + 3], 240, 2);
  EXPECT_NEAR(U[6 * ow / 2 + 3], 240, 2);
  EXPECT_NEAR(V[6 * ow / 2 + 3], 110, 2);

  // Refusals in order: format 1 instead of the BGRA constant, a null source, an odd output width,
  // and a zero source width.
  EXPECT_NE(rescale(bgra.data(), i420.data(), w, h, 1, ow, oh, 0), 0);            // not BGRA
  EXPECT_NE(rescale(nullptr, i420.data(), w, h, KUVO_CONVERT_SRC_BGRA, ow, oh, 0), 0);
  EXPECT_NE(rescale(bgra.data(), i420.data(), w, h, KUVO_CONVERT_SRC_BGRA, 31, oh, 0), 0);  // odd width
  EXPECT_NE(rescale(bgra.data(), i420.data(), 0, h, KUVO_CONVERT_SRC_BGRA, ow, oh, 0), 0);
}

// synth_image is resolved and never called by the program; it still stitches.
TEST(SynthImage, StitchesAPhotoThroughThePhotoStitcher) {
  TempDir dir;
  const std::string in = dir.path + "photo.jpg", out = dir.path + "photo_pano.jpg";
  std::string error;
  ASSERT_TRUE(scene::WriteDualFisheyePhoto(in, scene::ExampleDualCamera(), 512, &error)) << error;
  ASSERT_NE(ConvertLibrary().synth_image, nullptr);
  EXPECT_EQ(ConvertLibrary().synth_image(in.c_str(), out.c_str(), 0), 0);
  EXPECT_EQ(IsStitchedJpeg(out.c_str()), 1);
  // A 512-wide dual-fisheye photo stitches to 512 x 256, and a folder given as the input must
  // fail.
  EXPECT_EQ(ProbeDouble(out, "v:0", "stream=width"), 512);
  EXPECT_EQ(ProbeDouble(out, "v:0", "stream=height"), 256);
  EXPECT_NE(ConvertLibrary().synth_image(dir.path.c_str(), out.c_str(), 0), 0);
}
