#pragma once
// "-f concat -i LIST -c copy OUT": the listed MP4 files joined end to end
// without re-encoding, in list order, timestamps running on from one file
// to the next. The files must hold the same kind of video (codec and frame
// size) and audio (codec, rate, channels); the output keeps the panorama
// marking of the inputs.
#include "convert/job_control.h"
#include "convert/job_options.h"

namespace kuvo::convert {

int RunMerge(const JobOptions& options, JobControl* control);

}  // namespace kuvo::convert
