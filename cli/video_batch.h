#pragma once
// kuvo-cli convert --output-dir DIR IN...: many videos in one run.
#include <string>
#include <vector>

#include "cli/convert_job.h"

namespace kuvo::cli {

// Converts every input into `outputDir` under the converter's output names,
// claimed for all inputs before the first starts, so nothing is ever
// replaced. One video at a time: each job already keeps both cores busy.
// A failed video does not stop the others; a summary names each failure and
// why. With `json`, one JSON object per line on the standard output for each
// video's start, progress (at most twice a second) and result, and one for
// the batch at the end. Returns 0 when all were converted, 3 when the only
// trouble was inputs cut short (written), 1 when any failed, 128 + N when
// signal N stopped the batch.
int ConvertVideoBatch(const std::string& outputDir, const std::vector<std::string>& inputs,
                      const ConvertSettings& settings, bool json);

}  // namespace kuvo::cli
