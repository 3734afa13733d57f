/*
 * Spreads indices over helper threads plus the caller, each pulling the next index from one atomic
 * counter.
 */
#include "stitch/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace kuvo::stitch {

int DefaultThreadCount() { return std::max(1u, std::thread::hardware_concurrency()); }

void ParallelFor(int count, int threads, const std::function<void(int)>& fn) {
  if (threads <= 0) threads = DefaultThreadCount();
  // Never more threads than items; with count 0 or below no helper starts and fn never runs.
  threads = std::min(threads, count);
  std::atomic<int> next{0};
  auto work = [&] {
    for (int i = next++; i < count; i = next++) fn(i);
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace kuvo::stitch
