/*
 * Decides whether a command-line input can be used at all, by the file checks first and then its
 * sniffed media kind, and prints the reason when it cannot.
 */
#include "cli/input_report.h"

#include <cstdio>
#include <cstring>

namespace kuvo::cli {

std::string InputProblemText(const std::string& path, MediaKind expected) {
  int error = 0;
  const InputProblem problem = CheckInputFile(path.c_str(), &error);
  if (problem != InputProblem::kNone) {
    std::string text = DescribeInputProblem(problem);
    // When the check set an errno value, the system's wording for it follows the reason.
    if (error) text += std::string(": ") + std::strerror(error);
    return text;
  }
  const MediaKind kind = SniffMediaKind(path.c_str());
  if (expected != MediaKind::kUnknown && kind != expected)
    return expected == MediaKind::kJpeg ? "is a video, not a JPEG photo" : "is a JPEG photo, not a video";
  return {};
}

bool ReportInputProblem(const char* command, const std::string& path, MediaKind expected) {
  const std::string problem = InputProblemText(path, expected);
  if (problem.empty()) return true;
  std::fprintf(stderr, "kuvo-cli %s: %s: %s\n", command, path.c_str(), problem.c_str());
  return false;
}

}  // namespace kuvo::cli
