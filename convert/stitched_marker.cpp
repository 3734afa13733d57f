#include "convert/stitched_marker.h"

#include <cstdio>

#include "calibration/spherical_metadata.h"
#include "convert/convert_api.h"

namespace kuvo::convert {

int MarkStitched(const std::string& path) {
  const int r = kuvo::MarkMp4Stitched(path.c_str());
  if (r != 0) {
    std::fprintf(stderr, "libconvert: cannot mark %s as stitched (0x%x)\n", path.c_str(), r);
    // An unmarked file is not what the job promised: it does not stay.
    std::remove(path.c_str());
    return KUVO_CONVERT_ERR_WRITE;
  }
  return 0;
}

bool IsMarkedStitched(const std::string& path) { return kuvo::IsStitchedMp4(path.c_str()) == 1; }

}  // namespace kuvo::convert
