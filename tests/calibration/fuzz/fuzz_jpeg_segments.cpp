// The JPEG segment readers (Exif, XMP) and the checks built on them.
#include <cstddef>
#include <cstdint>

#include "calibration/camera_file.h"
#include "calibration/container_readers.h"
#include "calibration/spherical_metadata.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kuvo::fuzz::MemoryFile file(data, size);
  kuvo::ContainerPayload payload;
  kuvo::ReadJpegExif(file.path(), &payload);
  kuvo::ReadJpegXmpSegment(file.path(), &payload);
  kuvo::IsStitchedJpeg(file.path());
  kuvo::JpegCameraMode mode;
  kuvo::ReadJpegCameraMode(file.path(), &mode);
  return 0;
}
