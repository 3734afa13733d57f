#pragma once
// What a running job shares with the outside: the registered progress
// callback and the stop request. One job runs at a time per process (the
// converter and the merger never overlap); a second concurrent call is
// refused rather than left to fight over the stop flag.
#include <atomic>
#include <cstdint>

#include "convert/convert_api.h"

namespace kuvo::convert {

void SetProgressCallback(kuvo_progress_fn callback, void* user);

// Marks the running job stopped; harmless when none runs.
void RequestStop();

class JobControl {
 public:
  // Claims the one job slot; active() is false when another job holds it.
  JobControl();
  ~JobControl();
  JobControl(const JobControl&) = delete;
  JobControl& operator=(const JobControl&) = delete;

  bool active() const { return active_; }
  bool stopped() const;

  // Reports percent through the callback, never going backwards and never
  // above 99.99 until Finish(): 100 means the file is complete.
  void Report(double percent);
  void Finish();

  // For FFmpeg's interrupt callback: non-zero once the job is stopped.
  static int InterruptCallback(void* control);

 private:
  bool active_ = false;
  float last_ = -1;
};

}  // namespace kuvo::convert
