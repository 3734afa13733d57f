// The XML check of the spherical box (TinyXML) and the XMP text check.
#include <cstddef>
#include <cstdint>

#include "calibration/spherical_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kuvo::IsSphericalPayloadStitched(data, size);
  kuvo::IsXmpSegmentStitched(data, size);
  return 0;
}
