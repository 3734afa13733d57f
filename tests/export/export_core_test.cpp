// The converter's and merger's plain parts: the time-left estimate, the
// merge list and name, and the job worker against a stand-in library whose
// behaviour the test controls (slow, failing, deaf to a stop).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "export/library_job.h"
#include "export/merge_files.h"
#include "export/output_name.h"
#include "export/progress_estimate.h"
#include "tests/convert/media_probe.h"

using namespace kuvo;
using namespace kuvo::exporter;
using namespace std::chrono_literals;

TEST(TimeLeft, FollowsTheConvertersArithmetic) {
  struct Step {
    float p;
    int elapsed;
    int left;
  };
  // 10% after 10 s: 90 s left; the whole percent unchanged: count down;
  // 20% after 30 s: 150 - 30 = 120; back to 0 (a stop) or 100: 0.
  const Step steps[] = {{0, 1, 0},    {10.0f, 10, 90}, {10.5f, 11, 89}, {10.9f, 12, 88}, {20.0f, 30, 120},
                        {20.0f, 31, 119}, {0, 32, 0},  {50.0f, 100, 100}, {100.0f, 200, 0}};
  TimeLeftEstimate estimate;
  for (const Step& s : steps) {
    estimate.Update(s.p, s.elapsed);
    EXPECT_EQ(estimate.SecondsLeft(), s.left) << s.p << "% at " << s.elapsed << " s";
  }
  // The projection never goes negative: no progress beyond the time spent.
  TimeLeftEstimate late;
  late.Update(99.99f, 0);
  EXPECT_EQ(late.SecondsLeft(), 0);
}

TEST(MergeFiles, ListIsPrivateAbsoluteAndQuoted) {
  const std::string list = WriteMergeList({"/v/a.mp4", "/v/it's.mp4", "rel.mp4"});
  ASSERT_FALSE(list.empty());
  struct stat st;
  ASSERT_EQ(lstat(list.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(list);
  std::stringstream text;
  text << in.rdbuf();
  char* cwd = getcwd(nullptr, 0);
  EXPECT_EQ(text.str(), "file '/v/a.mp4'\nfile '/v/it'\\''s.mp4'\nfile '" + std::string(cwd) + "/rel.mp4'\n");
  free(cwd);
  unlink(list.c_str());
  // A line break would end the entry early: refused, nothing written.
  EXPECT_TRUE(WriteMergeList({"/v/a\n.mp4"}).empty());
}

// A list left by a merge killed outright goes with the next merge; a
// temporary folder someone else planted is named as the reason.
TEST(MergeFiles, LeftoverListsAreSweptAndAPlantedFolderIsNamed) {
  test::TempDir base;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedRuntime = runtime ? runtime : "";
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", base.path.c_str(), 1);
  const std::string folder = base.path + "kuvo-" + std::to_string(geteuid()) + "/";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);  // its pid names no process now
  const std::string dead = folder + "filelist-" + std::to_string(child) + "-aB3dE9";
  const std::string alive = folder + "filelist-" + std::to_string(getppid()) + "-aB3dE9";
  std::ofstream(dead) << "x";
  std::ofstream(alive) << "x";
  std::string why;
  const std::string list = WriteMergeList({"/v/a.mp4"}, &why);
  ASSERT_FALSE(list.empty()) << why;
  EXPECT_FALSE(test::FileExists(dead));
  EXPECT_TRUE(test::FileExists(alive));
  unlink(list.c_str());
  unlink(alive.c_str());

  // The fallback folder made by another user (here: open to everyone).
  chmod(folder.c_str(), 0777);
  EXPECT_TRUE(WriteMergeList({"/v/a.mp4"}, &why).empty());
  EXPECT_NE(why.find("is not a private folder of this user"), std::string::npos) << why;
  EXPECT_NE(why.find(folder.substr(0, folder.size() - 1)), std::string::npos) << why;
  rmdir(folder.c_str());
  unsetenv("TMPDIR");
  if (!savedRuntime.empty()) setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
}

TEST(MergeFiles, OutputNameFromTheClockNeverOverwrites) {
  test::TempDir dir;
  std::tm t = {};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  const std::string first = MergeOutputPath(dir.path, t);
  EXPECT_EQ(first, dir.path + "20260102030405_merge.mp4");
  std::ofstream(first).put('x');
  EXPECT_EQ(MergeOutputPath(dir.path, t), dir.path + "20260102030405_merge_1.mp4");
}

// A stand-in conversion library: synth_trans reports progress, waits for
// the test or for a stop, as told, and (like ours) puts the output under
// its name only when it succeeds.
namespace fake {
std::mutex mutex;
std::condition_variable cv;
bool release = false;
bool stopRequested = false;
bool deafToStop = false;
int resultOnRelease = 0;
// Runs on entry, before the job claims the stop flag (which, like the real
// library, drops a stop that came earlier).
std::function<void()> beforeClaim;
std::atomic<int> calls{0};
kuvo_progress_fn callback = nullptr;
void* user = nullptr;

void Reset(int result, bool deaf) {
  std::lock_guard lock(mutex);
  release = false;
  stopRequested = false;
  deafToStop = deaf;
  resultOnRelease = result;
  beforeClaim = nullptr;
  calls = 0;
}
void Release() {
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
}
void SetPosition(kuvo_progress_fn fn, void* u) {
  callback = fn;
  user = u;
}
int32_t SynthTrans(int32_t argc, char** argv, int32_t, int32_t, int32_t) {
  if (beforeClaim) {
    beforeClaim();
    std::lock_guard lock(mutex);
    stopRequested = false;
  }
  if (callback) callback(42.5f, user);
  // Counted once the output and the progress are there, which is what a
  // test waiting for the call then looks at.
  ++calls;
  std::unique_lock lock(mutex);
  cv.wait(lock, [] { return release || (stopRequested && !deafToStop); });
  const int result = release ? resultOnRelease : KUVO_CONVERT_ERR_STOPPED;
  if (result == 0 || result == KUVO_CONVERT_ERR_INPUT_ENDED_EARLY) std::ofstream(argv[argc - 1]) << "complete";
  return result;
}
int32_t StopTranscoding() {
  {
    std::lock_guard lock(mutex);
    stopRequested = true;
  }
  cv.notify_all();
  return 0;
}
ConversionCalls Calls() { return {&SetPosition, &SynthTrans, &StopTranscoding}; }
}  // namespace fake

class JobRunner : public ::testing::Test {
 protected:
  LibraryJob Job() {
    LibraryJob job;
    job.outputPath = dir_.path + "out.mp4";
    job.arguments = {"ffmpeg", "-i", "in.mp4", job.outputPath};
    return job;
  }
  void WaitForCall() {
    for (int i = 0; i < 500 && fake::calls == 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(fake::calls, 1);
  }
  test::TempDir dir_;
};

TEST_F(JobRunner, OutcomesAndWhatTheyLeaveBehind) {
  struct Case {
    int libraryResult;
    bool stop;
    JobOutcome outcome;
    bool outputKept;
  };
  const Case cases[] = {{0, false, JobOutcome::kDone, true},
                        {KUVO_CONVERT_ERR_WRITE, false, JobOutcome::kFailed, false},
                        // All of an input cut short: written on purpose, not a success.
                        {KUVO_CONVERT_ERR_INPUT_ENDED_EARLY, false, JobOutcome::kFailed, true},
                        {0, true, JobOutcome::kStopped, false}};
  for (const Case& c : cases) {
    fake::Reset(c.libraryResult, false);
    LibraryJobRunner runner(fake::Calls());
    std::atomic<int> finished{0};
    JobResult seen;
    LibraryJob job = Job();
    const std::string scratch = dir_.path + "list.txt";
    std::ofstream(scratch) << "x";
    job.removeAfter.push_back(scratch);
    ASSERT_TRUE(runner.Start(job, [&](const JobResult& r) {
      seen = r;
      ++finished;
    }));
    EXPECT_FALSE(runner.Start(Job(), nullptr)) << "one job at a time";
    WaitForCall();
    EXPECT_TRUE(runner.Running());
    EXPECT_FLOAT_EQ(runner.Progress(), 42.5f);
    if (c.stop) {
      EXPECT_TRUE(runner.StopAndWait(2s));
    } else {
      fake::Release();
      EXPECT_TRUE(runner.WaitIdle(2s));
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(seen.outcome, c.outcome);
    EXPECT_EQ(test::FileExists(job.outputPath), c.outputKept);
    EXPECT_FALSE(test::FileExists(scratch));
    EXPECT_EQ(runner.Progress(), c.outcome == JobOutcome::kDone ? 100.0f : 0.0f);
    unlink(job.outputPath.c_str());
  }
}

TEST_F(JobRunner, AStopBeforeTheLibraryClaimedItsFlagStillEndsTheJob) {
  fake::Reset(0, false);
  LibraryJobRunner runner(fake::Calls());
  fake::beforeClaim = [&] { runner.Stop(); };
  JobResult seen;
  ASSERT_TRUE(runner.Start(Job(), [&](const JobResult& r) { seen = r; }));
  // No second stop: a single press of Stop must be enough.
  ASSERT_TRUE(runner.WaitIdle(2s)) << "the early stop was lost";
  EXPECT_EQ(seen.outcome, JobOutcome::kStopped);
  EXPECT_FALSE(test::FileExists(Job().outputPath));
  fake::Release();
}

// Whatever sits under the output's name is not the runner's to remove: a
// file that was there, or one another job finished while this one ran,
// outlives this job's failure or stop.
TEST_F(JobRunner, AStoppedOrFailedJobLeavesOtherFilesUnderItsName) {
  struct Case {
    bool before;  // there before the job (else: appears while it runs)
    bool stop;
  } cases[] = {{true, false}, {false, false}, {false, true}};
  for (const Case& c : cases) {
    fake::Reset(KUVO_CONVERT_ERR_WRITE, false);
    LibraryJob job = Job();
    if (c.before) std::ofstream(job.outputPath) << "mine";
    auto claim = std::make_shared<kuvo::OutputNameClaim>();
    job.claim = claim;
    LibraryJobRunner runner(fake::Calls());
    ASSERT_TRUE(runner.Start(std::move(job), nullptr));
    WaitForCall();
    if (!c.before) std::ofstream(dir_.path + "out.mp4") << "mine";
    if (c.stop) {
      ASSERT_TRUE(runner.StopAndWait(2s));
    } else {
      fake::Release();
      ASSERT_TRUE(runner.WaitIdle(2s));
    }
    EXPECT_TRUE(test::FileExists(dir_.path + "out.mp4")) << c.before << c.stop;
    EXPECT_EQ(claim.use_count(), 1) << "the job gave its claim up";
    unlink((dir_.path + "out.mp4").c_str());
  }
}

TEST_F(JobRunner, ClosingDoesNotHangOnALibraryThatIgnoresTheStop) {
  fake::Reset(0, true);
  std::atomic<int> finished{0};
  const auto start = std::chrono::steady_clock::now();
  {
    LibraryJobRunner runner(fake::Calls(), 300ms);
    ASSERT_TRUE(runner.Start(Job(), [&](const JobResult&) { ++finished; }));
    WaitForCall();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  // When the call finally returns, the worker ends quietly: no report to a
  // runner that is gone.
  fake::Release();
  for (int i = 0; i < 200 && !test::FileExists(dir_.path + "out.mp4"); ++i) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(finished, 0);
}

TEST_F(JobRunner, WithoutTheLibraryNothingStarts) {
  LibraryJobRunner runner(ConversionCalls{});
  EXPECT_FALSE(runner.Start(Job(), nullptr));
  EXPECT_FALSE(runner.Running());
}
