// The map cache: a photo stitched from cached maps is byte for byte the one
// stitched from fresh maps, and an entry that is damaged, cut, foreign or
// reached through a link is rebuilt, never read.
#include "stitch/lattice_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "calibration/calibration_codes.h"
#include "calibration/camera_file.h"
#include "calibration/lens_records.h"
#include "stitch/stitch_jpeg.h"
#include "tests/calibration/scratch_dir.h"
#include "tools/scene/scene_camera_files.h"

namespace kuvo::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class LatticeCacheTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    cache_ = (dir_ / "cache").string() + "/";
    ASSERT_TRUE(fs::create_directory(cache_));
    fs::permissions(cache_, fs::perms::owner_all);
    stitch::SetLatticeCacheFolder(cache_);
    stitch::SetLatticeCacheEnabled(true);
    photo_ = PathOf("dual.jpg");
    std::string error;
    ASSERT_TRUE(scene::WriteDualFisheyePhoto(photo_, scene::ExampleDualCamera(4), kWidth, &error)) << error;
  }
  void TearDown() override {
    stitch::SetLatticeCacheFolder({});
    stitch::SetLatticeCacheEnabled(false);  // the tests after these use no cache, as before
    ScratchDir::TearDown();
  }

  // The key StitchJpeg uses for the photo.
  stitch::LatticeKey Key() {
    auto mode = std::make_unique<JpegCameraMode>();
    EXPECT_EQ(ReadJpegCameraMode(photo_.c_str(), mode.get()), kCameraDualFisheye);
    EXPECT_TRUE(DecodeDoubleFisheyeCameraPara(mode->doubleFisheye, sizeof mode->doubleFisheye, &para_));
    return {&para_, kWidth, kWidth / 2, 0};
  }
  bool Loads() {
    stitch::LatticeMaps maps;
    return stitch::LoadCachedLattice(Key(), &maps);
  }

  // Stitches the photo; returns the picture's bytes.
  std::string Stitch(const std::string& name) {
    const std::string out = PathOf(name);
    EXPECT_EQ(StitchJpeg(photo_.c_str(), out.c_str(), 0, 0), 0);
    return ReadAll(out);
  }

  std::vector<fs::path> Entries() const {
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(cache_))
      if (e.path().extension() == ".lattice") entries.push_back(e.path());
    return entries;
  }

  std::string cache_;
  std::string photo_;
  DoubleFisheyeCameraPara para_{};
};

TEST_F(LatticeCacheTest, CachedMapsGiveTheSamePictureAsFreshOnes) {
  stitch::SetLatticeCacheEnabled(false);
  const std::string fresh = Stitch("fresh.jpg");
  EXPECT_TRUE(Entries().empty()) << "a disabled cache writes nothing";

  stitch::SetLatticeCacheEnabled(true);
  const std::string first = Stitch("first.jpg");
  ASSERT_EQ(Entries().size(), 1u);
  const auto stored = fs::last_write_time(Entries()[0]);
  EXPECT_TRUE(Loads());
  const std::string cached = Stitch("cached.jpg");
  ASSERT_FALSE(fresh.empty());
  EXPECT_EQ(first, fresh);
  EXPECT_EQ(cached, fresh);
  EXPECT_EQ(Entries().size(), 1u);
  EXPECT_GE(fs::last_write_time(Entries()[0]), stored) << "a use marks the entry as recently used";
}

// The cache lives only in a folder that is the user's own, and its entries
// are private whatever stood under their names before.
TEST_F(LatticeCacheTest, AFolderLinkedElsewhereIsNotUsedAndEntriesStayPrivate) {
  fs::create_directory(dir_ / "elsewhere");
  fs::permissions(dir_ / "elsewhere", fs::perms::owner_all);
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "maps");
  stitch::SetLatticeCacheFolder((dir_ / "maps").string() + "/");
  EXPECT_EQ(stitch::LatticeCacheFolder(), "");
  Stitch("linked.jpg");
  EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere")) << "nothing is written through the link";
  stitch::SetLatticeCacheFolder(cache_);

  // An entry's name hard-linked to a readable file of the user's: the new
  // entry replaces the link with a file of its own, 0600; the other file
  // keeps its bytes and its bits.
  const std::string entry = stitch::LatticeCachePath(Key());
  const fs::path victim = dir_ / "victim.txt";
  std::ofstream(victim) << "mine";
  fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
  fs::create_hard_link(victim, entry);
  Stitch("entry.jpg");
  struct stat st {};
  ASSERT_EQ(::stat(entry.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadAll(victim.string()), "mine");
  EXPECT_EQ(fs::status(victim).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(LatticeCacheTest, UnsoundEntriesAreRebuiltNeverRead) {
  const std::string fresh = Stitch("fresh.jpg");
  ASSERT_EQ(Entries().size(), 1u);
  const fs::path entry = Entries()[0];
  const std::string good = ReadAll(entry.string());
  const fs::path spare = dir_ / "spare.lattice";

  struct Case {
    const char* name;
    std::function<bool()> spoil;  // false: not possible here, skipped
  };
  auto write = [&](const std::string& bytes) {
    std::ofstream(entry, std::ios::binary | std::ios::trunc) << bytes;
    return true;
  };
  const Case cases[] = {
      {"one byte of the maps changed",
       [&] {
         std::string bad = good;
         bad[bad.size() / 2] ^= 0x40;
         return write(bad);
       }},
      {"cut short", [&] { return write(good.substr(0, good.size() - 100)); }},
      {"empty", [&] { return write(""); }},
      {"grown", [&] { return write(good + "tail"); }},
      {"a symbolic link to a good entry",
       [&] {
         fs::remove(spare);
         std::ofstream(spare, std::ios::binary) << good;
         fs::remove(entry);
         fs::create_symlink(spare, entry);
         return true;
       }},
      {"a second hard link, planted from elsewhere",
       [&] {
         fs::remove(spare);
         write(good);
         fs::create_hard_link(entry, spare);
         return true;
       }},
      {"owned by another user",
       [&] {
         if (::geteuid() != 0) return false;
         write(good);
         return ::chown(entry.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(entry);
    fs::remove(spare);
    write(good);
    if (!c.spoil()) continue;
    EXPECT_FALSE(Loads());
    EXPECT_EQ(Stitch("again.jpg"), fresh);
    // The rebuilt maps replace what was there, as a plain file of ours.
    struct stat st;
    ASSERT_EQ(::lstat(entry.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(ReadAll(entry.string()), good);
    EXPECT_TRUE(Loads());
  }
}

TEST_F(LatticeCacheTest, TwoProcessesFillingAtOnceLeaveItValid) {
  const std::string fresh = Stitch("fresh.jpg");
  fs::remove(Entries()[0]);
  pid_t children[2];
  for (int i = 0; i < 2; ++i) {
    children[i] = ::fork();
    ASSERT_GE(children[i], 0);
    if (children[i] == 0) {
      // Each stitches repeatedly, emptying the cache first each time, so
      // writes and reads of the one entry interleave.
      int failures = 0;
      for (int round = 0; round < 6; ++round) {
        std::error_code ignored;
        for (const auto& e : fs::directory_iterator(cache_, ignored)) fs::remove(e.path(), ignored);
        const std::string out = PathOf("child" + std::to_string(i) + ".jpg");
        if (StitchJpeg(photo_.c_str(), out.c_str(), 0, 0) != 0 || ReadAll(out) != fresh) ++failures;
      }
      ::_exit(failures);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a stitch differed or failed";
  }
  EXPECT_EQ(Stitch("after.jpg"), fresh);
  for (const auto& e : fs::directory_iterator(cache_))
    EXPECT_NE(e.path().filename().string().rfind(".entry-", 0), 0u) << "temporary left: " << e.path();
}

}  // namespace
}  // namespace kuvo::testing
