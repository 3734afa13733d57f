/*
 * Writes a short test-camera clip at a given path, width and frame count, failing the calling test
 * if writing fails.
 */
#include "tests/cli/camera_clip.h"

#include <gtest/gtest.h>

#include "tests/convert/camera_video.h"

namespace kuvo::clitest {

std::string CameraClip(const std::string& path, int width, int frames) {
  test::CameraClipSettings clip;
  clip.width = width;
  clip.frames = frames;
  std::string error;
  EXPECT_TRUE(test::WriteCameraVideo(path, test::TestCamera(), clip, &error)) << error;
  return path;
}

}  // namespace kuvo::clitest
