#pragma once
// The AES-128 key the cameras encipher their calibration record with.
//
// It is a setting, not a secret baked into callers: the environment variable
// KUVO_CALIBRATION_KEY (32 hexadecimal digits, 16 bytes) overrides it, and
// without it the key the cameras use applies, so camera files decode with no
// setting made. A malformed value is reported once on standard error and
// ignored.
#include <array>
#include <cstdint>

namespace kuvo {

using CalibrationKeyBytes = std::array<uint8_t, 16>;

// The key the cameras ship with: the 16 ASCII digits "4729305816473920".
CalibrationKeyBytes DefaultCalibrationKey();

// The key in effect now (read from the environment on every call, so tests
// and tools may change it).
CalibrationKeyBytes CalibrationKey();

}  // namespace kuvo
