#pragma once
// The photo stitcher: a camera JPEG in, an equirectangular JPEG out.
#include <cstdint>
#include <string>

namespace kuvo {

// Results besides 0 and the codec's own codes (jpeg/jpeg_codec.h); they
// share their numbers with the calibration readers.
constexpr int32_t kStitchNoPath = 1000;
constexpr int32_t kStitchCannotOpenInput = 1001;
constexpr int32_t kStitchOutOfMemory = 1004;
constexpr int32_t kStitchChromaUnsupported = 1011;
constexpr int32_t kStitchNotPanorama = 1014;  // no record, and not 2:1 either
constexpr int32_t kStitchOutputExists = 1017;  // and replacing it was not asked for
constexpr int32_t kStitchOutputIsInput = 1018;  // the output names the input, by any path
constexpr int32_t kStitchOutputNotAFile = 1019;  // the output names a folder or a device
constexpr int32_t kStitchCannotCreateOutput = 1020;  // the output's folder refuses a new file

// Reads the photo's calibration record, decodes it, maps it through the
// lens geometry (dual fisheye: both lenses blended across two seams;
// single fisheye: one circle), turns it clockwise by `rotation` (0, 90,
// 180 or 270; 90 and 270 give a picture W/2 wide and W high) and writes it
// at quality 90 (mode 0), 99 (mode 1) or 100 (any other mode).
//
// A photo without a record is re-encoded as it stands when it is 2:1 and
// refused with kStitchNotPanorama otherwise; so is one whose record names a
// camera that stores panoramas (type 1000 and above). A record that is there
// but cannot be used is refused with its calibration result (-1 not
// decipherable, 1007 lens item, 1009 camera type, 1010 uuid, 1016 impossible
// lens values) instead of being passed off as a panorama. A picture larger
// than calibration/picture_limits.h allows is refused (0x8080) before it is
// decoded. An unknown rotation gives 0x8001.
//
// The output is written through a SafeOutput (platform/safe_output.h):
// nothing appears under its name unless complete, an input is never
// written over (kStitchOutputIsInput), and an existing file is replaced
// only when `replaceExisting` is set (kStitchOutputExists otherwise). A
// picture whose coded data was damaged or cut short is stitched and
// written, and the result is jpeg::kDamaged (0x8100), not 0.
int32_t StitchJpeg(const char* inputPath, const char* outputPath, int32_t rotation, int32_t qualityMode,
                   bool replaceExisting, std::string* why = nullptr);
// The converter's call: an existing output is replaced.
int32_t StitchJpeg(const char* inputPath, const char* outputPath, int32_t rotation, int32_t qualityMode);

// `why`, when given, receives what the system said about a failure to
// create, write or rename the output (the folder's permissions, a full
// disk), with the path.
// Plain words for any result StitchJpeg can give.
const char* DescribeStitchResult(int32_t code);

}  // namespace kuvo
