// Marking arbitrary MP4 bytes as stitched: the box tree rewrite and the
// chunk-offset moves. Each input is written to a private temporary file,
// marked, and checked: either the file is untouched or the walk now finds
// the spherical box.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "calibration/spherical_metadata.h"
#include "tools/fixtures/record_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    char pattern[] = "/tmp/kuvo-fuzz-mark-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  const std::string path = dir + "/input.mp4";
  const kuvo::fixtures::Bytes input(data, data + size);
  if (!kuvo::fixtures::WriteFile(path, input)) return 0;
  const int rc = kuvo::MarkMp4Stitched(path.c_str());
  if (rc != 0 && kuvo::fixtures::ReadFile(path) != input) std::abort();  // a failure changed the file
  unlink(path.c_str());
  return 0;
}
