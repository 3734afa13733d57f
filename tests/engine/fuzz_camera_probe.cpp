// The window's probe of a file (ProbeCameraFile: the structure check, the
// record, MediaInfo's frame size, the lens tables) on arbitrary bytes, as a
// video and as a photo. Run with a time and a memory limit: an input that
// is slow or greedy is a finding, as a crash is.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/camera_probe.h"
#include "tests/calibration/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kuvo::fuzz::MemoryFile file(data, size);
  static std::vector<float> tableA(18824), tableB(18824);
  for (const bool image : {false, true}) {
    kuvo::CameraProbe probe;
    kuvo::ProbeCameraFile(image, file.path(), tableA.data(), tableB.data(), &probe);
  }
  return 0;
}
