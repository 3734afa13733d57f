#pragma once
// A small blocking queue between two pipeline stages. Push waits while the
// queue is full, Pop while it is empty; Close wakes both sides for good
// (Pop still drains what is queued, Push then refuses). A fixed ring: no
// allocation once built.
#include <condition_variable>
#include <mutex>
#include <vector>

namespace kuvo::convert {

template <typename T>
class BoundedQueue {
 public:
  explicit BoundedQueue(size_t capacity) : ring_(capacity ? capacity : 1) {}

  bool Push(T item) {
    std::unique_lock<std::mutex> lock(mutex_);
    notFull_.wait(lock, [this] { return closed_ || count_ < ring_.size(); });
    if (closed_) return false;
    ring_[(head_ + count_) % ring_.size()] = std::move(item);
    ++count_;
    notEmpty_.notify_one();
    return true;
  }

  // False when the queue is closed and empty.
  bool Pop(T* item) {
    std::unique_lock<std::mutex> lock(mutex_);
    notEmpty_.wait(lock, [this] { return closed_ || count_ > 0; });
    if (count_ == 0) return false;
    *item = std::move(ring_[head_]);
    head_ = (head_ + 1) % ring_.size();
    --count_;
    notFull_.notify_one();
    return true;
  }

  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    notEmpty_.notify_all();
    notFull_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable notEmpty_, notFull_;
  std::vector<T> ring_;
  size_t head_ = 0;
  size_t count_ = 0;
  bool closed_ = false;
};

}  // namespace kuvo::convert
