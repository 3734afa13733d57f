#include "cli/library_job.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "export/job_arguments.h"

namespace kuvo::cli {

namespace {

std::atomic<bool> gInterrupted{false};

void OnInterrupt(int) { gInterrupted.store(true); }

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
    default: return "Failed to convert.";
  }
}

// "[#########...........]  42.50%  time left 00:01:23"
void DrawProgress(float percent, double elapsedSeconds) {
  constexpr int kBarWidth = 30;
  const int filled = static_cast<int>(percent / 100.0f * kBarWidth);
  char bar[kBarWidth + 1];
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kBarWidth] = 0;
  long left = 0;
  if (percent > 0) left = std::lround(elapsedSeconds * (100.0 - percent) / percent);
  std::fprintf(stderr, "\r[%s] %6.2f%%  time left %02ld:%02ld:%02ld ", bar, percent, left / 3600, left / 60 % 60,
               left % 60);
  std::fflush(stderr);
}

}  // namespace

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

int RunLibraryJob(const engine::EngineTable& table, exporter::LibraryJob job) {
  struct sigaction action = {};
  struct sigaction previousInt = {}, previousTerm = {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  gInterrupted.store(false);
  sigaction(SIGINT, &action, &previousInt);
  sigaction(SIGTERM, &action, &previousTerm);

  exporter::LibraryJobRunner runner(ConversionCallsOf(table));
  exporter::JobResult result;
  std::atomic<bool> done{false};
  const bool started = runner.Start(std::move(job), [&](const exporter::JobResult& r) {
    result = r;
    done.store(true);
  });
  if (!started) {
    std::fprintf(stderr, "kuvo-cli: the conversion library is not available\n");
    return 1;
  }

  const bool terminal = isatty(STDERR_FILENO);
  const auto start = std::chrono::steady_clock::now();
  bool stopSent = false;
  while (!done.load()) {
    if (gInterrupted.load() && !stopSent) {
      runner.Stop();
      stopSent = true;
    }
    if (terminal) {
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      DrawProgress(runner.Progress(), elapsed);
    }
    runner.WaitIdle(std::chrono::milliseconds(100));
  }
  sigaction(SIGINT, &previousInt, nullptr);
  sigaction(SIGTERM, &previousTerm, nullptr);
  if (terminal) {
    if (result.outcome == exporter::JobOutcome::kDone) DrawProgress(100, 0);
    std::fputc('\n', stderr);
  }

  if (result.outcome == exporter::JobOutcome::kStopped) {
    std::fprintf(stderr, "kuvo-cli: stopped; the partial output was deleted\n");
    return 130;
  }
  if (result.outcome == exporter::JobOutcome::kFailed) {
    std::fprintf(stderr, "kuvo-cli: %s (errno=%d)\n", ResultText(result.code), result.code);
    return 1;
  }
  std::printf("%s\n", result.outputPath.c_str());
  return 0;
}

}  // namespace kuvo::cli
