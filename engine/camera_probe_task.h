#pragma once
// ProbeCameraFile on a thread of its own, so that no caller waits for it
// without bound: a media library fed a crafted file can spin inside one
// call for a minute, and no call into it can be interrupted. A caller that
// gives up (a time limit, the user cancelling, the window closing) simply
// lets the task go; its thread finishes on its own and its result is
// dropped.
//
//   CameraProbeTask task(image, path);
//   if (!task.WaitWithin(kProbeTimeLimit)) ... refused: "could not be examined"
//   task.Result(), task.Probe(), task.TableA(), task.TableB()
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/camera_probe.h"

namespace kuvo {

// How long the examination of one file may work. Real files take
// milliseconds; this is only the bound on a hostile one. It is counted in
// the examining thread's own processor time, so a busy machine does not
// refuse good files; a file that stalls without working (a hung mount)
// is given up on after kProbeWallCeiling.
constexpr std::chrono::milliseconds kProbeTimeLimit{5000};
constexpr std::chrono::milliseconds kProbeWallCeiling{30000};

class CameraProbeTask {
 public:
  CameraProbeTask(bool image, std::string path);
  // Never waits: a probe still running is left to end by itself.
  ~CameraProbeTask();
  CameraProbeTask(const CameraProbeTask&) = delete;
  CameraProbeTask& operator=(const CameraProbeTask&) = delete;

  // True once the answer is there (at once, or within `bound`).
  bool Done() const;
  bool WaitFor(std::chrono::milliseconds bound) const;
  // True when the examination has used up `limit` of processor time, or
  // `waited` (the caller's own clock) passed kProbeWallCeiling.
  bool OutOfTime(std::chrono::milliseconds limit, std::chrono::milliseconds waited) const;
  // Waits for the answer within those bounds; false when out of time.
  bool WaitWithin(std::chrono::milliseconds limit) const;

  // Examinations given up on and still running. Such a thread may be deep
  // in a media library whose globals a normal exit destroys under it, so a
  // process ending with any left ends without running destructors.
  static int StillRunning();

  // After Done(): ProbeCameraFile's result, its findings and the tables
  // (18,824 floats each; table B is unused for a single fisheye).
  int Result() const;
  const CameraProbe& Probe() const;
  const float* TableA() const;
  const float* TableB() const;

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

// Results beside ProbeCameraFile's 0 and 1: the file was not examined in
// time, or the caller stopped waiting (the user cancelled).
constexpr int kProbeTimedOut = 2;
constexpr int kProbeCancelled = 3;

// How a caller waits for a task: 0 once it is done, else kProbeTimedOut or
// kProbeCancelled.
using ProbeWait = std::function<int(const CameraProbeTask&)>;

// ProbeCameraFile within kProbeTimeLimit (or `bound`): 0 and 1 as it
// answers, kProbeTimedOut when the file was not examined in time (*out then
// holds no findings). The tables are copied out only on an answer.
int ProbeCameraFileWithin(bool bImage, const std::string& path, float* pTableA, float* pTableB, CameraProbe* out,
                          std::chrono::milliseconds bound = kProbeTimeLimit);

}  // namespace kuvo
