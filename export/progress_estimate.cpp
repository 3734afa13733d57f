/*
 * Keeps a time-left figure that counts down between whole-percent changes and is projected again
 * when the percent moves.
 */
#include "export/progress_estimate.h"

namespace kuvo::exporter {

void TimeLeftEstimate::Update(float p, int64_t elapsedSeconds) {
  int32_t& left = m_nSecondsLeft;
  if (p > 0) {
    if (static_cast<int>(m_fLastShown) == static_cast<int>(p) && left != 0) {
      if (left > 0) --left;
    } else {
      // 30 s spent at 25% projects 120 s in all, so 90 s are left.
      const int64_t total = static_cast<int64_t>(static_cast<double>(elapsedSeconds) * 100.0 / p);
      if (total > elapsedSeconds) left = static_cast<int32_t>(total - elapsedSeconds);
    }
  } else if (left > 0) {
    --left;
  }
  m_fLastShown = p;
  if (p == 100.0f || p == 0.0f) left = 0;
}

}  // namespace kuvo::exporter
