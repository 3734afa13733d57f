#pragma once
// Camera types as item 5 of the calibration record gives them. Every layer
// that tells cameras apart takes the numbers from here.
#include <cstdint>

namespace kuvo {

constexpr int32_t kCameraSingleFisheye = 1;
constexpr int32_t kCameraDualFisheye = 2;
// Stored values of kCameraHighThreshold and above are reported as this.
constexpr int32_t kCameraReportedHigh = 512;
constexpr int32_t kCameraHighThreshold = 1000;

}  // namespace kuvo
