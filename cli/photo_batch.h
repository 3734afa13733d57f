#pragma once
// kuvo-cli stitch-photo --output-dir DIR IN...: many photos in one run.
#include <string>
#include <vector>

namespace kuvo::cli {

// Stitches every input into `outputDir` under the converter's output names,
// never replacing a file; the next photo decodes while the previous one
// encodes. One failed photo does not stop the others: a summary names each
// failure and why. Returns 0 when all succeeded, 1 otherwise.
int StitchPhotoBatch(const std::string& outputDir, const std::vector<std::string>& inputs, int rotation,
                     int qualityMode);

}  // namespace kuvo::cli
