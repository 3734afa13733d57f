/*
 * Tests for storing a view path per media file. MediaContentKey derives a 64-character key from
 * the file's bytes rather than its name. SaveStoredPath, LoadStoredPath and StoredPathFile keep a
 * keyframes::ViewPath in a file under XDG_DATA_HOME/kuvo-player/paths chosen by that key. The
 * fixture points XDG_DATA_HOME at a scratch folder for this process.
 */
#include "app/view_path_store.h"

#include "keyframes/path_json.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace kuvo;

namespace {

class ViewPathStore : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("kuvo-paths-" + std::to_string(getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_);
    setenv("XDG_DATA_HOME", (base_ / "data").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(base_);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (base_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Key(const std::string& path) {
    std::string error;
    // The helper fails the test, showing the error text, whenever no key is produced.
    const std::string key = app::MediaContentKey(path, &error);
    EXPECT_FALSE(key.empty()) << error;
    return key;
  }
  fs::path base_;
};

TEST_F(ViewPathStore, KeyFollowsTheContentNotTheName) {
  // Over two sampled mebibytes, so a change near the end is outside the head.
  std::string clip(3 << 20, 'x');
  // Every 4093rd byte is set to its block number so the content is not uniform; char(i / 4093)
  // wraps past 255.
  for (size_t i = 0; i < clip.size(); i += 4093) clip[i] = char(i / 4093);
  const std::string key = Key(Write("a.mp4", clip));
  EXPECT_EQ(key.size(), 64u);
  EXPECT_EQ(Key(Write("renamed.mp4", clip)), key);
  std::string head = clip, tail = clip;
  head[10] ^= 1;
  tail[clip.size() - 10] ^= 1;
  EXPECT_NE(Key(Write("head.mp4", head)), key);
  EXPECT_NE(Key(Write("tail.mp4", tail)), key);
  // One extra byte changes the key, and so do tiny files that differ in one byte.
  EXPECT_NE(Key(Write("longer.mp4", clip + "x")), key);
  EXPECT_NE(Key(Write("short.mp4", "abc")), Key(Write("short2.mp4", "abd")));

  std::string error;
  EXPECT_TRUE(app::MediaContentKey((base_ / "missing.mp4").string(), &error).empty());
  // On failure the key is empty and the error names the file. A directory also gives an empty key.
  EXPECT_NE(error.find("missing.mp4"), std::string::npos) << error;
  EXPECT_TRUE(app::MediaContentKey(base_.string(), &error).empty());
}

TEST_F(ViewPathStore, SavedPathLoadsBackAndAnEmptyOneIsRemoved) {
  const std::string clip = Write("clip.mp4", "some video bytes");
  keyframes::ViewPath path;
  std::string error;
  EXPECT_EQ(app::LoadStoredPath(clip, &path, &error), app::StoredPathState::kNone);

  path.mode = keyframes::PathMode::kPlanet;
  // Each key gives time, yaw, pitch and fov; the second also sets a linear arrival.
  path.keys = {{0.5, 10, -20, 120}, {2, -170, 5, 140, keyframes::Arrival::kLinear}};
  ASSERT_TRUE(app::SaveStoredPath(clip, path, &error)) << error;
  const std::string stored = app::StoredPathFile(clip, &error);
  // rfind with position 0 checks only that the stored file lies under the paths folder.
  EXPECT_EQ(stored.rfind((base_ / "data" / "kuvo-player" / "paths").string() + "/", 0), 0u) << stored;
  keyframes::ViewPath loaded;
  ASSERT_EQ(app::LoadStoredPath(clip, &loaded, &error), app::StoredPathState::kLoaded) << error;
  EXPECT_EQ(keyframes::WriteViewPath(loaded), keyframes::WriteViewPath(path));

  // A damaged stored file is refused with the reader's reason, and kept.
  std::ofstream(stored, std::ios::trunc) << R"({"version": 1, "mode": "tile", "keys": [{"time": 0, "yaw": 0, "pitch": 95, "fov": 60}]})";
  EXPECT_EQ(app::LoadStoredPath(clip, &loaded, &error), app::StoredPathState::kRefused);
  // The refusal carries the reader's message, which names the offending field.
  EXPECT_NE(error.find("keys[0].pitch"), std::string::npos) << error;
  EXPECT_TRUE(fs::exists(stored));

  // A path with no keys is saved by deleting its file, after which loading reports kNone again.
  path.keys.clear();
  ASSERT_TRUE(app::SaveStoredPath(clip, path, &error)) << error;
  EXPECT_FALSE(fs::exists(stored));
  EXPECT_EQ(app::LoadStoredPath(clip, &loaded, &error), app::StoredPathState::kNone);
}

}  // namespace
