#pragma once
// What the --output-dir batches (stitch-photo, convert) share: one progress
// line for the whole batch on a terminal, and the summary of what failed
// and why. Their output names are claimed with exporter::ClaimOutputName.
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "export/output_name.h"

namespace kuvo::cli {

// False (with the reason on the standard error) when `dir` is not a folder.
bool CheckOutputFolder(const char* command, const std::string& dir);

// "[########------]  3/10  42%  NAME" on the standard error, redrawn in
// place; draws nothing unless the standard error is a terminal.
class BatchProgress {
 public:
  explicit BatchProgress(size_t total);
  // `done` files finished and `current` (0 to 1) of the next, named `name`.
  void Show(size_t done, double current, const std::string& name);
  // One more file finished.
  void Done(const std::string& name);
  // Ends the line, if one was drawn.
  void Finish();

 private:
  void Draw(double fraction, const std::string& name);

  std::mutex m_mutex;
  size_t m_total;
  size_t m_done = 0;
  bool m_terminal;
  bool m_drawn = false;
};

struct BatchFailure {
  std::string input;
  std::string reason;
};

// "kuvo-cli COMMAND: N of M NOUNs failed:" and one line per failure.
void PrintBatchFailures(const char* command, const char* noun, size_t total, const std::vector<BatchFailure>& failures);

}  // namespace kuvo::cli
