#pragma once
// The Spherical Video V1 mark of a finished MP4: the uuid box with the
// canonical payload inside the video "trak", added through the calibration
// layer's writer (the same bytes IsStitchedMp4 recognises).
#include <string>

namespace kuvo::convert {

// 0 or KUVO_CONVERT_ERR_WRITE.
int MarkStitched(const std::string& path);

// True when the file carries the V1 mark.
bool IsMarkedStitched(const std::string& path);

}  // namespace kuvo::convert
