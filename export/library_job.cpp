#include "export/library_job.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "export/job_arguments.h"
#include "platform/auto_reset_event.h"

namespace kuvo::exporter {

struct LibraryJobRunner::State {
  ConversionCalls calls;
  AutoResetEvent jobEvent;
  std::thread worker;

  std::mutex mutex;  // guards job, onFinished, closing
  std::condition_variable idle;
  LibraryJob job;
  FinishedFn onFinished;
  bool closing = false;

  std::atomic<bool> running{false};
  std::atomic<bool> stopped{false};
  std::atomic<float> progress{0};
};

namespace {

// The library keeps one progress callback for the process. It is pointed at
// the runner whose job holds the library; a second runner's job meanwhile is
// refused as the library itself would refuse it.
std::atomic<LibraryJobRunner::State*> g_progressOwner{nullptr};
int g_progressTag;

void DispatchProgress(float percent, void* user) {
  if (!user) return;
  LibraryJobRunner::State* owner = g_progressOwner.load();
  if (!owner) return;
  owner->progress.store(percent);
  // The library drops a stop that comes before its job has claimed the
  // stop flag. Every job reports from inside, after that claim, so a
  // pending stop is repeated here until the job takes it.
  if (owner->stopped.load()) owner->calls.stop_transcoding();
}

JobResult RunOne(LibraryJobRunner::State& s, LibraryJob& job) {
  JobResult r;
  r.outputPath = job.outputPath;
  LibraryJobRunner::State* none = nullptr;
  if (s.stopped.load()) {
    r.code = KUVO_CONVERT_ERR_STOPPED;
  } else if (!g_progressOwner.compare_exchange_strong(none, &s)) {
    r.code = KUVO_CONVERT_ERR_BUSY;
  } else {
    s.calls.setposition_callback(&DispatchProgress, &g_progressTag);
    std::vector<char*> argv = ArgumentPointers(job.arguments);
    r.code = s.calls.synth_trans(static_cast<int32_t>(job.arguments.size()), argv.data(), job.rotation, 0,
                                 job.highQuality);
    g_progressOwner.store(nullptr);
  }
  // A stop that came too late to prevent the file is no stop: the output is
  // complete under its name, and saying otherwise would hide it.
  if (r.code == 0) {
    r.outcome = JobOutcome::kDone;
  } else {
    r.outcome = s.stopped.load() ? JobOutcome::kStopped : JobOutcome::kFailed;
  }
  job.claim.reset();
  for (const std::string& scratch : job.removeAfter) unlink(scratch.c_str());
  s.progress.store(r.outcome == JobOutcome::kDone ? 100.0f : 0.0f);
  return r;
}

void WorkerLoop(std::shared_ptr<LibraryJobRunner::State> s) {
  for (;;) {
    s->jobEvent.Wait();
    LibraryJob job;
    LibraryJobRunner::FinishedFn onFinished;
    {
      std::lock_guard lock(s->mutex);
      if (s->closing) return;
      job = std::move(s->job);
      onFinished = std::move(s->onFinished);
    }
    const JobResult result = RunOne(*s, job);
    {
      std::lock_guard lock(s->mutex);
      s->stopped.store(false);
      s->running.store(false);
      // Under the lock: the runner's destructor cannot slip in between the
      // check and the call.
      if (!s->closing && onFinished) onFinished(result);
    }
    s->idle.notify_all();
  }
}

}  // namespace

LibraryJobRunner::LibraryJobRunner(ConversionCalls calls, std::chrono::milliseconds stopGrace)
    : m_state(std::make_shared<State>()), m_stopGrace(stopGrace) {
  m_state->calls = calls;
  m_state->worker = std::thread(&WorkerLoop, m_state);
}

LibraryJobRunner::~LibraryJobRunner() {
  StopAndWait(m_stopGrace);
  {
    std::lock_guard lock(m_state->mutex);
    m_state->closing = true;
  }
  m_state->jobEvent.Set();
  if (!m_state->running.load()) {
    m_state->worker.join();
  } else {
    // The library did not come back: the worker keeps its own share of the
    // state and ends when the call returns; the window may close.
    std::fprintf(stderr, "conversion job did not end within %lld ms of the stop; leaving it\n",
                 static_cast<long long>(m_stopGrace.count()));
    m_state->worker.detach();
  }
}

bool LibraryJobRunner::Start(LibraryJob job, FinishedFn onFinished) {
  if (!m_state->calls.Ready()) return false;
  {
    std::lock_guard lock(m_state->mutex);
    if (m_state->running.load() || m_state->closing) return false;
    m_state->job = std::move(job);
    m_state->onFinished = std::move(onFinished);
    m_state->stopped.store(false);
    m_state->progress.store(0);
    m_state->running.store(true);
  }
  m_state->jobEvent.Set();
  return true;
}

void LibraryJobRunner::Stop() {
  if (!m_state->running.load()) return;
  m_state->stopped.store(true);
  if (m_state->calls.stop_transcoding) m_state->calls.stop_transcoding();
}

bool LibraryJobRunner::StopAndWait(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  std::unique_lock lock(m_state->mutex);
  while (m_state->running.load()) {
    lock.unlock();
    // Again on every round: a stop that reached the library before the job
    // had claimed it would be lost otherwise.
    Stop();
    lock.lock();
    if (std::chrono::steady_clock::now() >= deadline) break;
    m_state->idle.wait_for(lock, std::chrono::milliseconds(50));
  }
  return !m_state->running.load();
}

bool LibraryJobRunner::WaitIdle(std::chrono::milliseconds bound) {
  std::unique_lock lock(m_state->mutex);
  return m_state->idle.wait_for(lock, bound, [this] { return !m_state->running.load(); });
}

bool LibraryJobRunner::Running() const { return m_state->running.load(); }

float LibraryJobRunner::Progress() const { return m_state->progress.load(); }

}  // namespace kuvo::exporter
