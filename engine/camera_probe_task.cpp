/*
 * Runs ProbeCameraFile on a detached thread so a caller can stop waiting for it. The wait is
 * bounded by the thread's own processor time and by a wall-clock ceiling. The task and its thread
 * share one State through shared_ptr. The thread records its processor clock, probes into State's
 * own buffers, then sets finished under the mutex and notifies. WaitWithin waits in 50 ms slices
 * and asks OutOfTime between them. ProbeCameraFileWithin wraps one whole task and copies results
 * out only once it has finished.
 */
#include "engine/camera_probe_task.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kuvo {

namespace {
constexpr size_t kTableFloats = 18824;  // one dual-fisheye lens table
// Raised before each thread starts and lowered as that thread's last step, so it counts threads
// not yet out of the probe, whether they were given up on or not.
std::atomic<int> gRunning{0};
}  // namespace

// Shared by the task and its thread; the thread's share keeps it alive
// when the task was let go.
struct CameraProbeTask::State {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;  // guarded by mutex; the fields below are written before it turns true
  bool hasClock = false;  // guarded by mutex: the thread's processor clock is in `clock`
  clockid_t clock{};
  int result = 1;
  CameraProbe probe;
  std::vector<float> tableA = std::vector<float>(kTableFloats);
  std::vector<float> tableB = std::vector<float>(kTableFloats);
};

CameraProbeTask::CameraProbeTask(bool image, std::string path) : m_state(std::make_shared<State>()) {
  gRunning.fetch_add(1);
  std::thread([state = m_state, image, path = std::move(path)] {
    {
      std::lock_guard lock(state->mutex);
      // Taken on the thread itself, since pthread_self names the calling thread; if this fails,
      // hasClock stays false and only the wall ceiling can end a wait.
      state->hasClock = pthread_getcpuclockid(pthread_self(), &state->clock) == 0;
    }
    // Fills only State's own buffers, never the caller's, so a caller that gave up can release its
    // memory while this call still runs.
    const int result = ProbeCameraFile(image, path, state->tableA.data(), state->tableB.data(), &state->probe);
    {
      std::lock_guard lock(state->mutex);
      state->result = result;
      state->finished = true;
    }
    state->done.notify_all();
    gRunning.fetch_sub(1);
  }).detach();
}

CameraProbeTask::~CameraProbeTask() = default;

bool CameraProbeTask::Done() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->finished;
}

bool CameraProbeTask::WaitFor(std::chrono::milliseconds bound) const {
  std::unique_lock lock(m_state->mutex);
  return m_state->done.wait_for(lock, bound, [this] { return m_state->finished; });
}

bool CameraProbeTask::OutOfTime(std::chrono::milliseconds limit, std::chrono::milliseconds waited) const {
  if (waited >= kProbeWallCeiling) return true;
  std::lock_guard lock(m_state->mutex);
  if (m_state->finished || !m_state->hasClock) return false;
  // Read under the lock: the thread ends only after taking it to finish.
  timespec used{};
  // A failed read counts as time left.
  if (clock_gettime(m_state->clock, &used) != 0) return false;
  // For example, 5.2 s of processor time against a 5000 ms limit returns true.
  return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec) >= limit;
}

bool CameraProbeTask::WaitWithin(std::chrono::milliseconds limit) const {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (WaitFor(std::chrono::milliseconds(50))) return true;
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (OutOfTime(limit, waited)) return false;
  }
}

int CameraProbeTask::StillRunning() { return gRunning.load(); }

int CameraProbeTask::Result() const { return m_state->result; }
const CameraProbe& CameraProbeTask::Probe() const { return m_state->probe; }
const float* CameraProbeTask::TableA() const { return m_state->tableA.data(); }
const float* CameraProbeTask::TableB() const { return m_state->tableB.data(); }

int ProbeCameraFileWithin(bool bImage, const std::string& path, float* pTableA, float* pTableB, CameraProbe* out,
                          std::chrono::milliseconds bound) {
  *out = CameraProbe();
  CameraProbeTask task(bImage, path);
  // On a timeout the task is dropped here. State lives on with the thread, and *out keeps the
  // empty probe assigned above.
  if (!task.WaitWithin(bound)) return kProbeTimedOut;
  *out = task.Probe();
  if (pTableA) std::copy_n(task.TableA(), kTableFloats, pTableA);
  if (pTableB) std::copy_n(task.TableB(), kTableFloats, pTableB);
  return task.Result();
}

}  // namespace kuvo
