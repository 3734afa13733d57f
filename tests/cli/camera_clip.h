#pragma once
// The small camera clip most command-line tests start from.
#include <string>

namespace kuvo::clitest {

// A clip of the test camera at `path`, `width` x width/2 with sound (a
// failure to write it fails the calling test); returns `path`.
std::string CameraClip(const std::string& path, int width = 128, int frames = 15);

}  // namespace kuvo::clitest
