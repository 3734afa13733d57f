// The converter's and merger's jobs on the real libconvert.so, run by the
// job worker the windows use; ffprobe judges the files.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "calibration/spherical_metadata.h"
#include "export/input_check.h"
#include "export/job_arguments.h"
#include "export/library_job.h"
#include "export/merge_files.h"
#include "export/output_name.h"
#include "tests/convert/media_probe.h"
#include "tests/export/export_fixtures.h"

using namespace kuvo;
using namespace kuvo::exporter;
using namespace std::chrono_literals;

namespace {

ConversionCalls Library() {
  const engine::EngineTable& t = test::ConvertLibrary();
  return {t.setposition_callback, t.synth_trans, t.stop_transcoding};
}

// Runs a job to its end; the outcome as the finish callback saw it.
JobResult RunToEnd(LibraryJobRunner& runner, LibraryJob job) {
  // Filled on the runner's side by the finish callback; the callback's `done` flag shows it ran
  // before WaitIdle returned.
  JobResult seen;
  std::atomic<bool> done{false};
  EXPECT_TRUE(runner.Start(std::move(job), [&](const JobResult& r) {
    seen = r;
    done = true;
  }));
  // A long wait, since real conversions of small clips still take seconds; on a timeout `seen`
  // stays default and the caller's outcome check fails.
  EXPECT_TRUE(runner.WaitIdle(120s));
  EXPECT_TRUE(done);
  return seen;
}

// Builds a video job as the converter window would: the next free output name in `folder`,
// arguments from a widened range and the quality, and the matching high-quality flag.
LibraryJob ConvertJob(const std::string& input, const std::string& folder, Quality quality, TimeRange range) {
  LibraryJob job;
  job.outputPath = BuildOutputName(folder, input, OutputKind::kVideo);
  job.arguments = BuildConvertArguments(input, job.outputPath, WidenShortRange(range), quality, false);
  job.highQuality = HighQualityFlag(quality, false);
  return job;
}

}  // namespace

TEST(ExportInput, OneRuleForWhatTheConverterTakes) {
  test::TempDir dir;
  struct Case {
    std::string path;
    bool image;
    InputVerdict verdict;
    int result;
  };
  // A ready input gives result 0; a stitched, plain or missing file gives 2, with the verdict
  // telling the cases apart.
  const Case cases[] = {
      {test::MakeCameraClip(dir.path, "cam.mp4", 256, 10), false, InputVerdict::kReady, 0},
      {test::MakeCameraPhoto(dir.path, "cam.jpg", 256), true, InputVerdict::kReady, 0},
      {test::MakeStitchedClip(dir.path, "pano.mp4", 10), false, InputVerdict::kAlreadyStitched, 2},
      {test::MakePlainClip(dir.path, "plain.mp4", 10), false, InputVerdict::kNotQualified, 2},
      {dir.path + "missing.mp4", false, InputVerdict::kNotQualified, 2},
  };
  for (const Case& c : cases) {
    const InputCheck check = CheckConvertInput(c.path, c.image);
    EXPECT_EQ(check.verdict, c.verdict) << c.path;
    EXPECT_EQ(check.result, c.result) << c.path;
  }
  // The check also reports the clip's width, here the 256 the maker was given.
  EXPECT_EQ(CheckConvertInput(cases[0].path, false).width, 256);
}

TEST(ExportJobs, LowJobGivesAStitchedFileAndMergeJoinsTwo) {
  test::TempDir dir;
  const std::string in = test::MakeCameraClip(dir.path, "TRIP.MP4", 256, 60);
  ASSERT_FALSE(HasFailure());
  LibraryJobRunner runner(Library());

  // Two jobs of the same input: _kuvo_0 and _kuvo_1, each a finished file.
  std::vector<std::string> outputs;
  for (int i = 0; i < 2; ++i) {
    // 60 frames at 30 fps make 2 s, so 0 to 100 % of 2000 ms is the whole clip, and each output
    // should last about 2.0 s.
    const JobResult r = RunToEnd(runner, ConvertJob(in, dir.path, Quality::kLow, RangeFromPercent(0, 100, 2000)));
    ASSERT_EQ(r.outcome, JobOutcome::kDone) << r.code;
    EXPECT_EQ(r.outputPath, dir.path + "TRIP_kuvo_" + std::to_string(i) + ".mp4");
    EXPECT_EQ(IsStitchedMp4(r.outputPath.c_str()), 1);
    EXPECT_TRUE(test::ProbeSaysEquirectangular(r.outputPath));
    EXPECT_NEAR(test::ProbeDouble(r.outputPath, "v:0", "stream=duration"), 2.0, 0.15);
    EXPECT_EQ(test::ProbeDouble(r.outputPath, "v:0", "stream=width"), 256);
    outputs.push_back(r.outputPath);
  }

  LibraryJob merge;
  // The list is written from the two finished outputs in order, so the join should last their sum,
  // about 4 s.
  const std::string list = WriteMergeList(outputs);
  ASSERT_FALSE(list.empty());
  merge.arguments = BuildMergeArguments(list, dir.path + "joined.mp4");
  merge.outputPath = dir.path + "joined.mp4";
  // Handing the list to removeAfter makes the runner delete it once the merge ends, which is
  // checked below.
  merge.removeAfter.push_back(list);
  const JobResult joined = RunToEnd(runner, merge);
  ASSERT_EQ(joined.outcome, JobOutcome::kDone) << joined.code;
  EXPECT_FALSE(test::FileExists(list));
  EXPECT_NEAR(test::ProbeDouble(joined.outputPath, "v:0", "stream=duration"), 4.0, 0.2);
  EXPECT_EQ(IsStitchedMp4(joined.outputPath.c_str()), 1);
}

TEST(ExportJobs, StopInTheMiddleLeavesNoFile) {
  test::TempDir dir;
  // Wider and longer than the first test's clip (150 frames, 5 s) and converted at high quality,
  // so the job is still running when it is stopped.
  const std::string in = test::MakeCameraClip(dir.path, "long.mp4", 512, 150);
  ASSERT_FALSE(HasFailure());
  LibraryJobRunner runner(Library());
  LibraryJob job = ConvertJob(in, dir.path, Quality::kHigh, RangeFromPercent(0, 100, 5000));
  const std::string output = job.outputPath;
  JobResult seen;
  ASSERT_TRUE(runner.Start(job, [&](const JobResult& r) { seen = r; }));
  // Polls for up to 30 s until the first progress report, so the stop lands mid-conversion while a
  // partial output exists.
  for (int i = 0; i < 3000 && runner.Progress() <= 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GT(runner.Progress(), 0.0f) << "the job never reported progress";
  ASSERT_TRUE(test::FileExists(output));
  // A stop in the middle must leave no partial file under the output's name, and progress drops
  // back to 0.
  ASSERT_TRUE(runner.StopAndWait(LibraryJobRunner::kStopGrace));
  EXPECT_EQ(seen.outcome, JobOutcome::kStopped);
  EXPECT_FALSE(test::FileExists(output));
  EXPECT_EQ(runner.Progress(), 0.0f);
}
