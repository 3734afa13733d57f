/*
 * Prints a batch's progress and its failure summary on the standard error. BatchProgress locks one
 * mutex in Show, Done and Finish, so several threads can report, and keeps m_done as the count it
 * shows. Finish ends the redrawn line, so later messages start on a line of their own.
 */
#include "cli/batch_shared.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kuvo::cli {

bool CheckOutputFolder(const char* command, const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  std::fprintf(stderr, "kuvo-cli %s: output folder '%s' does not exist\n", command, dir.c_str());
  return false;
}

BatchProgress::BatchProgress(size_t total) : m_total(total), m_terminal(::isatty(STDERR_FILENO)) {}

void BatchProgress::Show(size_t done, double current, const std::string& name) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_done = done;
  // Finished files plus the clamped part of the next, over the total: with 10 in all, 3 done and
  // current 0.5, the bar shows 0.35. max(1, total) keeps an empty batch from dividing by zero.
  Draw((static_cast<double>(done) + std::clamp(current, 0.0, 1.0)) / static_cast<double>(std::max<size_t>(1, m_total)),
       name);
}

void BatchProgress::Done(const std::string& name) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  ++m_done;
  Draw(static_cast<double>(m_done) / static_cast<double>(std::max<size_t>(1, m_total)), name);
}

void BatchProgress::Finish() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (m_drawn) std::fputc('\n', stderr);
  m_drawn = false;
}

void BatchProgress::Draw(double fraction, const std::string& name) {
  if (!m_terminal) return;
  constexpr int kWidth = 30;
  // The cast truncates: 0.35 of 30 fills 10 '#' marks, and resize pads the rest with '-'.
  const int filled = static_cast<int>(kWidth * std::clamp(fraction, 0.0, 1.0));
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(kWidth, '-');
  // Only the part after the last '/' is shown, padded or cut to 40 characters, so each redraw
  // after '\r' covers the previous one.
  const size_t slash = name.rfind('/');
  std::fprintf(stderr, "\r[%s] %zu/%zu %3d%% %-40.40s", bar.c_str(), m_done, m_total,
               static_cast<int>(fraction * 100), name.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
  std::fflush(stderr);
  m_drawn = true;
}

void PrintBatchFailures(const char* command, const char* noun, size_t total,
                        const std::vector<BatchFailure>& failures) {
  if (failures.empty()) return;
  std::fprintf(stderr, "kuvo-cli %s: %zu of %zu %ss failed:\n", command, failures.size(), total, noun);
  for (const BatchFailure& f : failures) {
    // Messages that name the input already start with it.
    if (f.reason.compare(0, f.input.size() + 1, f.input + ":") == 0)
      std::fprintf(stderr, "  %s\n", f.reason.c_str());
    else
      std::fprintf(stderr, "  %s: %s\n", f.input.c_str(), f.reason.c_str());
  }
}

}  // namespace kuvo::cli
