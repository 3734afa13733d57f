/*
 * Builds the camera and video files the export tests feed to the converter and merger. Each maker
 * joins folder and name into the returned path and records a test failure, with the writer's
 * error, when writing fails, but still returns the path. All four share one clip setting: 30 fps
 * with sound.
 */
#include "tests/export/export_fixtures.h"

#include <gtest/gtest.h>

#include "tools/fixtures/camera_files.h"
#include "tools/scene/scene_camera_files.h"

namespace kuvo::test {

namespace {
// The clip settings shared by every maker: only size and frame count vary, so 90 frames always
// make a 3-second clip.
fixtures::ClipSettings Clip(int width, int height, int frames) {
  fixtures::ClipSettings clip;
  clip.width = width;
  clip.height = height;
  clip.fps = 30;
  clip.frames = frames;
  clip.audio = true;
  return clip;
}
}  // namespace

std::string MakeCameraClip(const std::string& folder, const std::string& name, int width, int frames) {
  const std::string path = folder + name;
  std::string error;
  // Height is width / 2, so a width of 256 gives 256 x 128, and an odd width rounds the height
  // down.
  EXPECT_TRUE(scene::WriteDualFisheyeVideo(path, scene::ExampleDualCamera(), Clip(width, width / 2, frames), &error))
      << error;
  return path;
}

std::string MakeCameraPhoto(const std::string& folder, const std::string& name, int width) {
  const std::string path = folder + name;
  std::string error;
  EXPECT_TRUE(scene::WriteDualFisheyePhoto(path, scene::ExampleDualCamera(), width, &error)) << error;
  return path;
}

std::string MakeStitchedClip(const std::string& folder, const std::string& name, int frames) {
  const std::string path = folder + name;
  std::string error;
  // Stitched and plain clips are always 128 x 64 and draw the pattern frames rather than the
  // camera scene.
  EXPECT_TRUE(fixtures::WriteStitchedVideo(path, Clip(128, 64, frames), fixtures::PatternFrames(), &error)) << error;
  return path;
}

std::string MakePlainClip(const std::string& folder, const std::string& name, int frames) {
  const std::string path = folder + name;
  std::string error;
  EXPECT_TRUE(fixtures::WriteMp4Video(path, Clip(128, 64, frames), fixtures::PatternFrames(), &error)) << error;
  return path;
}

}  // namespace kuvo::test
