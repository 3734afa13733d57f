#pragma once
// A fixed team of threads for work that repeats, such as remapping every
// frame of a video: the threads are made once and woken per call, so a
// call neither creates threads nor allocates. The calling thread works too.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kuvo::stitch {

class StripWorkers {
 public:
  // `threads` in all, the caller included (0: one per core).
  explicit StripWorkers(int threads = 0);
  ~StripWorkers();
  StripWorkers(const StripWorkers&) = delete;
  StripWorkers& operator=(const StripWorkers&) = delete;

  // fn(context, i) for every i in [0, count), indices handed out in order;
  // returns when all are done. One Run at a time.
  void Run(int count, void (*fn)(void* context, int index), void* context);

  template <typename F>
  void Run(int count, F& fn) {
    Run(count, [](void* c, int i) { (*static_cast<F*>(c))(i); }, &fn);
  }

 private:
  void Work();
  void Loop();

  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  unsigned generation_ = 0;
  int busy_ = 0;
  bool quit_ = false;
  int count_ = 0;
  void (*fn_)(void*, int) = nullptr;
  void* context_ = nullptr;
  std::atomic<int> next_{0};
};

}  // namespace kuvo::stitch
