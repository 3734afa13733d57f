#pragma once
// Runs conversion-library jobs (synth_trans) on one persistent worker
// thread, woken by a job event, the way the converter and the merger need
// them: the window thread starts a job and keeps drawing, reads the progress
// once a second, may stop the job, and learns the outcome through a callback.
//
// The library writes beside the output's name and renames only a complete
// file onto it, so a failed or stopped job leaves nothing there; the runner
// itself never removes anything under that name (another job may have
// finished a file there meanwhile). Closing never waits without bound for
// a library that does not return: after the grace period the worker is
// left to finish on its own (it owns what it touches).
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "convert/convert_api.h"
#include "platform/output_claim.h"

namespace kuvo::exporter {

// The conversion library's entries a job needs.
struct ConversionCalls {
  setposition_callback_fn setposition_callback = nullptr;
  synth_trans_fn synth_trans = nullptr;
  stop_transcoding_fn stop_transcoding = nullptr;
  bool Ready() const { return setposition_callback && synth_trans && stop_transcoding; }
};

struct LibraryJob {
  std::vector<std::string> arguments;  // argv[0] "ffmpeg", ...
  int rotation = 0;
  int highQuality = 0;
  std::string outputPath;
  // The output's name held for this job (ClaimOutputName); given up once
  // the job has ended, before the finish callback runs.
  std::shared_ptr<OutputNameClaim> claim;
  // Scratch files of the job (the merger's list), removed when it ends,
  // whatever the outcome.
  std::vector<std::string> removeAfter;
};

enum class JobOutcome { kDone, kFailed, kStopped };

struct JobResult {
  JobOutcome outcome = JobOutcome::kFailed;
  int code = 0;  // synth_trans's result
  std::string outputPath;
};

class LibraryJobRunner {
 public:
  // Called on the worker thread when a job ends; it should only hand the
  // result over (post a message). Never called after the runner is gone.
  using FinishedFn = std::function<void(const JobResult&)>;

  // How long closing waits for a stopped job: the library returns within a
  // second of stop_transcoding.
  static constexpr std::chrono::milliseconds kStopGrace{5000};

  explicit LibraryJobRunner(ConversionCalls calls, std::chrono::milliseconds stopGrace = kStopGrace);
  // Stops a running job and waits for it up to the grace period.
  ~LibraryJobRunner();
  LibraryJobRunner(const LibraryJobRunner&) = delete;
  LibraryJobRunner& operator=(const LibraryJobRunner&) = delete;

  // Hands the job to the worker. False (and nothing runs) when a job is
  // still running or the library is not bound.
  bool Start(LibraryJob job, FinishedFn onFinished);
  // Asks the running job to end (stop_transcoding); its outcome is kStopped.
  void Stop();
  // Stop() and wait until the worker is idle again, at most `bound`. True
  // when it is idle.
  bool StopAndWait(std::chrono::milliseconds bound);
  // Waits for the running job to end by itself, at most `bound`.
  bool WaitIdle(std::chrono::milliseconds bound);

  bool Running() const;
  // Percent, 0 to 100, as the library last reported it for this runner's job.
  float Progress() const;

  struct State;

 private:
  std::shared_ptr<State> m_state;
  std::chrono::milliseconds m_stopGrace;
};

}  // namespace kuvo::exporter
