#include "cli/input_report.h"

#include <cstdio>
#include <cstring>

namespace kuvo::cli {

bool ReportInputProblem(const char* command, const std::string& path, MediaKind expected) {
  int error = 0;
  const InputProblem problem = CheckInputFile(path.c_str(), &error);
  if (problem != InputProblem::kNone) {
    std::fprintf(stderr, "kuvo-cli %s: %s: %s%s%s\n", command, path.c_str(), DescribeInputProblem(problem),
                 error ? ": " : "", error ? std::strerror(error) : "");
    return false;
  }
  const MediaKind kind = SniffMediaKind(path.c_str());
  if (expected != MediaKind::kUnknown && kind != expected) {
    std::fprintf(stderr, "kuvo-cli %s: %s: %s\n", command, path.c_str(),
                 expected == MediaKind::kJpeg ? "is a video, not a JPEG photo" : "is a JPEG photo, not a video");
    return false;
  }
  return true;
}

}  // namespace kuvo::cli
