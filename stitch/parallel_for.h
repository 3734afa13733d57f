#pragma once
// Runs fn(0) .. fn(count - 1) on up to `threads` threads (0: one per core),
// handing out indices in order from a shared counter so uneven items
// balance themselves. The calling thread works too. Returns when all are done.
#include <functional>

namespace kuvo::stitch {

int DefaultThreadCount();

void ParallelFor(int count, int threads, const std::function<void(int)>& fn);

}  // namespace kuvo::stitch
