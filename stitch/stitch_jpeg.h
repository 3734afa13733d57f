#pragma once
// The photo stitcher: a camera JPEG in, an equirectangular JPEG out.
#include <cstdint>

namespace kuvo {

// Results besides 0 and the codec's own codes (jpeg/jpeg_codec.h); they
// share their numbers with the calibration readers.
constexpr int32_t kStitchNoPath = 1000;
constexpr int32_t kStitchCannotOpenInput = 1001;
constexpr int32_t kStitchOutOfMemory = 1004;  // also: the output file cannot be created
constexpr int32_t kStitchChromaUnsupported = 1011;
constexpr int32_t kStitchNotPanorama = 1014;  // no record, and not 2:1 either

// Reads the photo's calibration record, decodes it, maps it through the
// lens geometry (dual fisheye: both lenses blended across two seams;
// single fisheye: one circle), turns it clockwise by `rotation` (0, 90,
// 180 or 270; 90 and 270 give a picture W/2 wide and W high) and writes it
// at quality 90 (mode 0), 99 (mode 1) or 100 (any other mode). A 2:1 photo
// without a readable record is re-encoded as it stands; any other photo
// without one is refused with kStitchNotPanorama. An unknown rotation gives
// 0x8001. A partly written output is removed.
int32_t StitchJpeg(const char* inputPath, const char* outputPath, int32_t rotation, int32_t qualityMode);

// Plain words for any result StitchJpeg can give.
const char* DescribeStitchResult(int32_t code);

}  // namespace kuvo
