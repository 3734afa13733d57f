#pragma once
// Whether the converter can take a file, by the one rule the player and
// kuvo-cli use: a single or dual fisheye whose lens tables build, or a
// camera whose record says its frames need no stitching (stream copy).
#include <cstdint>
#include <string>

namespace kuvo::exporter {

enum class InputVerdict {
  kReady,
  kAlreadyStitched,  // a stitched panorama: nothing left to do
  kNotQualified,     // no usable calibration record
  kOutOfMemory,
};

struct InputCheck {
  // 0 ready, 1 lens tables do not build, 2 not a qualified camera, -1 out
  // of memory: the converter's own codes.
  int result = 2;
  InputVerdict verdict = InputVerdict::kNotQualified;
  int32_t cameraType = 0;
  int32_t width = 0;
  int32_t height = 0;
  // The record asks for the frames to be copied, not stitched.
  bool streamCopy = false;
  // The lens-table builder's result when it ran (1000 and above: the record
  // cannot be used, e.g. 1016 for lens values no camera has).
  int32_t tableResult = 0;
  // The frame is larger than calibration/picture_limits.h allows.
  bool tooLarge = false;
  // A file damaged or crafted past reading (its structure, or not examined
  // in time): why, in English.
  std::string refusal;
};

InputCheck CheckConvertInput(const std::string& path, bool isImage);

}  // namespace kuvo::exporter
