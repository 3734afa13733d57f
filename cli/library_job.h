#pragma once
// Runs one conversion-library job for kuvo-cli: binds libconvert.so the way
// the program does, shows progress with the time left on a terminal, and
// turns Ctrl-C (and TERM, HUP, QUIT) into stop_transcoding; the library
// leaves nothing under the output's name.
#include <signal.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine_binding.h"
#include "export/library_job.h"

namespace kuvo::cli {

// A path as the library's argument vector needs it: a name starting with
// '-' would read as an option there, so it gets "./" in front.
std::string LibraryPath(const std::string& path);

// Binds the engine table; prints the problem and returns false when the
// conversion library or one of its names is missing.
bool BindConversionLibrary(engine::EngineTable* table);

exporter::ConversionCalls ConversionCallsOf(const engine::EngineTable& table);

// The library's result in words.
const char* ResultText(int result);

// While one lives, INT, TERM, HUP and QUIT are only noted, not fatal: a
// caller that owns files (claimed names, a job's output) ends in order.
// Nested guards share the outermost one's note.
class StopSignalGuard {
 public:
  StopSignalGuard();
  ~StopSignalGuard();
  StopSignalGuard(const StopSignalGuard&) = delete;
  StopSignalGuard& operator=(const StopSignalGuard&) = delete;
  // The first stop signal since the outermost guard was made, or 0.
  static int Seen();
  // Once the outcome is settled and reported, a stop signal arriving before
  // the process exits must not turn a finished job into a killed one: the
  // stop signals stay blocked from here on, so they never arrive.
  static void HoldLateSignals();

 private:
  bool m_outer;
  struct sigaction m_previous[4];
};

struct WatchedJob {
  bool started = false;  // false: the library could not take the job
  exporter::JobResult result;
  int stopSignal = 0;  // the signal that stopped it, when one did
};

// Runs the job on the converter's job worker and waits, calling `tick`
// (when given) with the progress about ten times a second; INT, TERM, HUP
// and QUIT stop the job while it runs.
WatchedJob WatchLibraryJob(const engine::EngineTable& table, exporter::LibraryJob job,
                           const std::function<void(float percent)>& tick);

// Runs the job on the converter's job worker and waits. Returns the process
// exit status: 0 (the output path is printed last), 1 on failure (with the
// library's result), 3 when the output was written but the input ended
// early (the path is printed too), 128 + the signal when a signal stopped it.
int RunLibraryJob(const engine::EngineTable& table, exporter::LibraryJob job);

}  // namespace kuvo::cli
