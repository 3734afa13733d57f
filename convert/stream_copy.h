#pragma once
// "-c copy": the input's first video and first audio stream written
// unchanged into an MP4 (video track first), optionally limited to a range.
// A copy cannot start between key frames, so "-ss" starts at the key frame
// at or before the asked time; "-t" ends at the first packet past the end.
#include "convert/job_control.h"
#include "convert/job_options.h"

namespace kuvo::convert {

int RunStreamCopy(const JobOptions& options, JobControl* control);

}  // namespace kuvo::convert
