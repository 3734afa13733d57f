#pragma once
// The converter's time-left estimate, updated once a second from the job's
// progress: while the whole percent stays the same the last estimate just
// counts down; when it moves, the time left is projected from the time
// spent so far.
#include <cstdint>

namespace kuvo::exporter {

class TimeLeftEstimate {
 public:
  // p: the job's percent now; elapsedSeconds: whole seconds since it started.
  void Update(float p, int64_t elapsedSeconds);
  void Reset() { *this = TimeLeftEstimate(); }

  int32_t SecondsLeft() const { return m_nSecondsLeft; }

 private:
  float m_fLastShown = 0;
  int32_t m_nSecondsLeft = 0;
};

}  // namespace kuvo::exporter
