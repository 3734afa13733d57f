#pragma once
// The command line's word on an input it cannot use: the path and the
// reason (missing, a folder, unreadable, not a video or photo, the wrong
// one of the two), instead of a camera verdict on a file never read.
#include <string>

#include "calibration/input_check.h"

namespace kuvo::cli {

// Why the input cannot be used, or empty when it can.
std::string InputProblemText(const std::string& path, MediaKind expected);

// Prints "kuvo-cli COMMAND: PATH: reason" to the standard error and returns
// false when the input cannot be used; `expected` kUnknown takes either kind.
bool ReportInputProblem(const char* command, const std::string& path, MediaKind expected);

}  // namespace kuvo::cli
