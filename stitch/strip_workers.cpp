/*
 * Runs indexed jobs on a set of helper threads plus the calling thread. Run stores the function,
 * context and count under the mutex and bumps the generation. Each helper woken by that change
 * takes indices from the shared atomic counter in Work. The last helper to finish wakes Run, which
 * waits until busy_ reaches zero.
 */
#include "stitch/strip_workers.h"

#include "stitch/parallel_for.h"

namespace kuvo::stitch {

StripWorkers::StripWorkers(int threads) {
  if (threads <= 0) threads = DefaultThreadCount();
  // Only threads - 1 helpers are made, because the thread that calls Run does the rest of the
  // work.
  for (int t = 1; t < threads; ++t) helpers_.emplace_back([this] { Loop(); });
}

StripWorkers::~StripWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : helpers_) t.join();
}

void StripWorkers::Work() {
  // next_++ is an atomic fetch-and-add, so no index is handed to two threads.
  for (int i = next_++; i < count_; i = next_++) fn_(context_, i);
}

void StripWorkers::Loop() {
  unsigned seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
      if (quit_) return;
      seen = generation_;
    }
    Work();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (--busy_ == 0) finished_.notify_one();
    }
  }
}

void StripWorkers::Run(int count, void (*fn)(void*, int), void* context) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fn_ = fn;
    context_ = context;
    count_ = count;
    next_ = 0;
    // busy_ counts only the helpers; the caller's share is finished when its own Work returns.
    busy_ = static_cast<int>(helpers_.size());
    ++generation_;
  }
  wake_.notify_all();
  Work();
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&] { return busy_ == 0; });
}

}  // namespace kuvo::stitch
