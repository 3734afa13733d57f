#pragma once
// An event that releases exactly one waiter per Set and then closes again by
// itself: the converter's worker sleeps on one between jobs.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kuvo {

class AutoResetEvent {
 public:
  explicit AutoResetEvent(bool initially_set = false) : signalled_(initially_set) {}
  AutoResetEvent(const AutoResetEvent&) = delete;
  AutoResetEvent& operator=(const AutoResetEvent&) = delete;

  void Set() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      signalled_ = true;
    }
    cv_.notify_one();
  }

  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
  }

  // True when the event was set within the timeout (and is now reset).
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_for(lock, timeout, [this] { return signalled_; })) return false;
    signalled_ = false;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_;
};

}  // namespace kuvo
