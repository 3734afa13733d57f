/*
 * Runs one conversion-library job from the command line and turns its outcome into an exit status.
 * RunLibraryJob holds a StopSignalGuard and lets WatchLibraryJob start and poll the job, then
 * blocks the stop signals before printing the result. The outermost StopSignalGuard installs a
 * handler that records the first stop signal in a shared atomic. The watch loop reads that note
 * and sends the job a single stop, and the guard's destructor puts the previous handlers back.
 */
#include "cli/library_job.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "export/job_arguments.h"

namespace kuvo::cli {

namespace {

// The signal that asked the job to stop, 0 while none did.
std::atomic<int> gStopSignal{0};
// There are four signals, matching the four saved actions in StopSignalGuard, and the
// static_assert below checks that count.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void OnStopSignal(int sig) {
  int expected = 0;
  // The exchange only succeeds from 0, so the first signal is kept and later ones do not overwrite
  // it.
  gStopSignal.compare_exchange_strong(expected, sig);
}

}  // namespace

const char* ResultText(int result) {
  switch (result) {
    case KUVO_CONVERT_ERR_ARGUMENTS: return "the conversion library refused the arguments";
    case KUVO_CONVERT_ERR_INPUT: return "the input cannot be read";
    case KUVO_CONVERT_ERR_NOT_CAMERA_FILE: return "the input has no usable lens calibration";
    case KUVO_CONVERT_ERR_DECODER: return "the video cannot be decoded";
    case KUVO_CONVERT_ERR_ENCODER: return "the encoder failed";
    case KUVO_CONVERT_ERR_WRITE: return "writing the output failed";
    case KUVO_CONVERT_ERR_STOPPED: return "stopped";
    case KUVO_CONVERT_ERR_MERGE_INPUTS: return "the files cannot be joined";
    case KUVO_CONVERT_ERR_NO_MEMORY: return "out of memory";
    case KUVO_CONVERT_ERR_BUSY: return "another job is running";
    case KUVO_CONVERT_ERR_CREATE_OUTPUT: return "Failed to create output file.";
    case KUVO_CONVERT_ERR_INPUT_ENDED_EARLY:
      return "the input's video ends before its stated length (a cut or damaged file); what there was is written";
    case KUVO_CONVERT_ERR_OUTPUT_EXISTS: return "another file took the output's name meanwhile; it is left as it is";
    case KUVO_CONVERT_ERR_OUTPUT_IS_INPUT: return "the output is one of the input files; it is not written over";
    case KUVO_CONVERT_ERR_TOO_LARGE: return "the video's frames are larger than 16384 pixels a side or 134 million pixels";
    case KUVO_CONVERT_ERR_EMPTY_RANGE:
      return "no frame of the video lies between --start and --end (a range shorter than one frame, or past the "
             "video's end); nothing was written";
    default: return "Failed to convert.";
  }
}

namespace {

// "[#########...........]  42.50%  time left 00:01:23"
void DrawProgress(float percent, double elapsedSeconds) {
  constexpr int kBarWidth = 30;
  // Worked: 25% after 60 s fills 7 of 30 cells (7.5 truncated) and leaves 60 * 75 / 25 = 180 s,
  // shown as 00:03:00.
  const int filled = static_cast<int>(percent / 100.0f * kBarWidth);
  char bar[kBarWidth + 1];
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kBarWidth] = 0;
  long left = 0;
  // At 0% there is no rate yet, so the time left shows as zero.
  if (percent > 0) left = std::lround(elapsedSeconds * (100.0 - percent) / percent);
  // The leading carriage return redraws the same line on each tick.
  std::fprintf(stderr, "\r[%s] %6.2f%%  time left %02ld:%02ld:%02ld ", bar, percent, left / 3600, left / 60 % 60,
               left % 60);
  std::fflush(stderr);
}

}  // namespace

// For example, "-x.mp4" becomes "./-x.mp4"; other paths, and an empty one, pass unchanged.
std::string LibraryPath(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

bool BindConversionLibrary(engine::EngineTable* table) {
  const engine::BindingReport report = engine::BindEngine(table);
  if (!report.conversion_ready) {
    std::fprintf(stderr, "kuvo-cli: the conversion library is not available: %s\n", report.Describe().c_str());
    return false;
  }
  return true;
}

exporter::ConversionCalls ConversionCallsOf(const engine::EngineTable& table) {
  exporter::ConversionCalls calls;
  calls.setposition_callback = table.setposition_callback;
  calls.synth_trans = table.synth_trans;
  calls.stop_transcoding = table.stop_transcoding;
  return calls;
}

namespace {
int gGuardDepth = 0;  // guards alive; the command line's main thread only
static_assert(std::size(kStopSignals) == 4, "StopSignalGuard keeps one previous action per stop signal");
}  // namespace

// Only the guard that raises the depth from 0 installs handlers and clears the earlier note.
// Nested guards only count, so the outer guard's note survives them.
StopSignalGuard::StopSignalGuard() : m_outer(gGuardDepth++ == 0) {
  if (!m_outer) return;
  struct sigaction action = {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  gStopSignal.store(0);
  for (size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &action, &m_previous[i]);
}

StopSignalGuard::~StopSignalGuard() {
  --gGuardDepth;
  if (!m_outer) return;
  // The outer guard restores the actions it saved when it was made; the depth drops for every
  // guard.
  for (size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &m_previous[i], nullptr);
}

int StopSignalGuard::Seen() { return gStopSignal.load(); }

void StopSignalGuard::HoldLateSignals() {
  sigset_t stops;
  sigemptyset(&stops);
  for (const int sig : kStopSignals) sigaddset(&stops, sig);
  // The signals are blocked on the calling thread with no matching unblock, so they stay pending
  // until the process exits.
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
}

WatchedJob WatchLibraryJob(const engine::EngineTable& table, exporter::LibraryJob job,
                           const std::function<void(float percent)>& tick) {
  // Any of these stops the job the way the window's Stop button does: the
  // library removes its unfinished output, the output's name is untouched.
  const StopSignalGuard signals;
  WatchedJob watched;
  exporter::LibraryJobRunner runner(ConversionCallsOf(table));
  std::atomic<bool> done{false};
  // The completion callback writes the result before setting done, and the loop reads the result
  // only after it sees done.
  watched.started = runner.Start(std::move(job), [&](const exporter::JobResult& r) {
    watched.result = r;
    done.store(true);
  });
  bool stopSent = false;
  while (watched.started && !done.load()) {
    // The stop is sent once however many signals arrive; the loop then keeps waiting for the
    // library's own completion.
    if (gStopSignal.load() && !stopSent) {
      runner.Stop();
      stopSent = true;
    }
    if (tick) tick(runner.Progress());
    // Each wait lasts up to 100 ms, which sets the rate of the ticks and of the signal checks.
    runner.WaitIdle(std::chrono::milliseconds(100));
  }
  if (watched.result.outcome == exporter::JobOutcome::kStopped)
    watched.stopSignal = gStopSignal.load() ? gStopSignal.load() : SIGINT;
  return watched;
}

int RunLibraryJob(const engine::EngineTable& table, exporter::LibraryJob job) {
  const bool terminal = isatty(STDERR_FILENO);
  const auto start = std::chrono::steady_clock::now();
  std::function<void(float)> draw;
  if (terminal)
    draw = [&](float percent) {
      DrawProgress(percent, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
  // Held across the report too: the finished file is in place before the
  // path is printed, and a signal in between would end us by default.
  const StopSignalGuard signals;
  const WatchedJob watched = WatchLibraryJob(table, std::move(job), draw);
  StopSignalGuard::HoldLateSignals();
  if (!watched.started) {
    std::fprintf(stderr, "kuvo-cli: the conversion library is not available\n");
    return 1;
  }
  const exporter::JobResult& result = watched.result;
  if (terminal) {
    // After a completed job the bar is redrawn full, with no time left, before the line ends.
    if (result.outcome == exporter::JobOutcome::kDone) DrawProgress(100, 0);
    std::fputc('\n', stderr);
  }

  if (result.outcome == exporter::JobOutcome::kStopped) {
    const int sig = watched.stopSignal;
    std::fprintf(stderr, "kuvo-cli: stopped (%s); nothing was written to %s\n", strsignal(sig),
                 result.outputPath.c_str());
    // SIGINT (2) gives 130, the status a shell shows for a process ended by Ctrl-C.
    return 128 + sig;
  }
  // This check comes before the failure case, so this code gives status 3 and prints the written
  // path instead of giving status 1.
  if (result.code == KUVO_CONVERT_ERR_INPUT_ENDED_EARLY) {
    std::fprintf(stderr, "kuvo-cli: %s (errno=%d)\n", ResultText(result.code), result.code);
    std::printf("%s\n", result.outputPath.c_str());
    return 3;
  }
  if (result.outcome == exporter::JobOutcome::kFailed) {
    std::fprintf(stderr, "kuvo-cli: %s (errno=%d)\n", ResultText(result.code), result.code);
    // The file was fine; the range asked of it was not: a bad argument.
    return result.code == KUVO_CONVERT_ERR_EMPTY_RANGE ? 2 : 1;
  }
  std::printf("%s\n", result.outputPath.c_str());
  return 0;
}

}  // namespace kuvo::cli
