/*
 * Keeps the process-wide progress callback and stop flag that every JobControl shares. The
 * constructor claims the single job slot with a compare-and-swap, and the destructor frees it.
 */
#include "convert/job_control.h"

#include <mutex>

namespace kuvo::convert {

namespace {
std::mutex gCallbackMutex;
kuvo_progress_fn gCallback = nullptr;
void* gUser = nullptr;
std::atomic<bool> gJobRunning{false};
std::atomic<bool> gStopRequested{false};

void Emit(float percent) {
  std::lock_guard<std::mutex> lock(gCallbackMutex);
  if (gCallback) gCallback(percent, gUser);
}
}  // namespace

void SetProgressCallback(kuvo_progress_fn callback, void* user) {
  std::lock_guard<std::mutex> lock(gCallbackMutex);
  gCallback = callback;
  gUser = user;
}

void RequestStop() {
  if (gJobRunning.load()) gStopRequested.store(true);
}

JobControl::JobControl() {
  bool expected = false;
  active_ = gJobRunning.compare_exchange_strong(expected, true);
  if (active_) gStopRequested.store(false);
}

JobControl::~JobControl() {
  if (active_) {
    gStopRequested.store(false);
    gJobRunning.store(false);
  }
}

bool JobControl::stopped() const { return active_ && gStopRequested.load(); }

void JobControl::Report(double percent) {
  float p = static_cast<float>(percent);
  // Written as !(p >= 0) so that a NaN percent also becomes 0.
  if (!(p >= 0)) p = 0;
  if (p > 99.99f) p = 99.99f;
  // Drops repeats and backward steps, so the callback sees only rising values below 100 until
  // Finish.
  if (p <= last_) return;
  last_ = p;
  Emit(p);
}

void JobControl::Finish() {
  last_ = 100;
  Emit(100);
}

int JobControl::InterruptCallback(void* control) {
  return static_cast<JobControl*>(control)->stopped() ? 1 : 0;
}

}  // namespace kuvo::convert
