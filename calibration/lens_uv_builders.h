#pragma once
// Lens tables for a camera file: reads the file's calibration record (MP4
// user data for videos, JPEG Exif for photos), checks its items and builds
// the tables of lens_tables.h. Paths are UTF-8. Results are calibration
// result codes (calibration_codes.h); a failed build writes nothing.
#include <cstdint>
#include <vector>

#include "calibration/camera_file.h"

namespace kuvo {

// Both dual-fisheye tables (kDualTableFloats floats each) for a frame of
// width x height. 0 built (or only checked, when a table pointer is null);
// 1 camera type 1000 or above, nothing built; 1014 frame not 2:1; 1000 no
// path; 1003 / 1004 no payload (video / photo); 1005..1008 record
// undecodable; 1010 no camera-type item; 1009 lens item missing, not 1652 or
// 1656 bytes, or declaring more seam segments than it holds; 1016 lens values
// no camera has (not finite, negative, out of range).
int32_t BuildDualFisheyeUV(CameraFileKind reader, const char* path, int width, int height,
                           float* uvA, float* uvB);

// The single-fisheye table (kSingleTableFloats floats) of a video (MP4) or,
// for the photo twin, a JPEG. 0 built and the circle is the one of the
// previous build in this process; 1 built with a new circle (the renderer
// must refresh); 1000 no path; 1003 (video) / 1004 (photo) no payload;
// 1005..1008 record undecodable; 1010 no camera-type item (also printed);
// 1009 lens item missing or not 28 bytes; 1016 an impossible circle.
int32_t BuildSingleFisheyeUV(const char* path, int width, int height, float* uv);
int32_t BuildSingleFisheyeUVPhoto(const char* path, int width, int height, float* uv);

// The tables the player builds when it opens a file whose camera type is
// `cameraType` (from ReadCameraType) and whose frame is width x height:
// camera type 2 the two dual-fisheye tables, type 1 the single-fisheye table
// (video or photo builder, by `photo`); other types none. Records the
// builder's result; used by tools that show or dump the tables.
struct FileLensTables {
  bool builderRan = false;
  int32_t result = 0;      // the builder's result code when it ran
  int rows = 0;            // rows per table: 52 (dual) or 49 (single); 0 none
  std::vector<float> a, b; // b only for dual fisheye; empty on failure
};
FileLensTables BuildLensTablesForFile(const char* path, int32_t cameraType, bool photo, int width,
                                      int height);

}  // namespace kuvo
