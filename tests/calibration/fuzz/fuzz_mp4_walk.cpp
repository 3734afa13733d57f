// The MP4 box walks (user data, spherical box, the search for panorama
// markings the player does not accept) and everything that reads a file
// through them, on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "calibration/camera_file.h"
#include "calibration/container_readers.h"
#include "calibration/panorama_marking.h"
#include "calibration/spherical_metadata.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kuvo::fuzz::MemoryFile file(data, size);
  kuvo::ContainerPayload payload;
  kuvo::ReadMp4UserData(file.path(), &payload);
  kuvo::ReadMp4SphericalBox(file.path(), &payload);
  kuvo::IsStitchedMp4(file.path());
  kuvo::HasUnrecognisedPanoramaMarking(file.path());
  kuvo::ReadCameraType(file.path());
  kuvo::CalibrationRecord record;
  kuvo::ReadCalibrationRecord(file.path(), kuvo::CameraFileKind::kVideo, &record);
  return 0;
}
