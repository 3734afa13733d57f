/*
 * Tests for where the chosen output folder is stored, how it is read and written, and the default
 * used when none is stored. They also cover the Windows default-folder rule, path joining, the
 * program's folders and capture file names. The fixture points HOME and TMPDIR at a fresh scratch
 * tree for this process, so each test starts with no settings file. SaveOutputFolder and
 * LoadOutputFolder round-trip through SettingsFilePath, and ReadSettingsFile is the low-level
 * reader both sides are checked against.
 */
#include "app/output_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/capture_names.h"
#include "app/startup_theme.h"
#include "platform/folders.h"
#include "platform/program_folders.h"

namespace fs = std::filesystem;
using namespace kuvo::app;

namespace {

class OutputFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named by process id, and remove_all clears anything an earlier process with
    // the same id left behind.
    base_ = fs::temp_directory_path() / ("kuvo-app-" + std::to_string(getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "home");
    fs::create_directories(base_ / "tmp");
    setenv("HOME", (base_ / "home").c_str(), 1);
    setenv("TMPDIR", (base_ / "tmp").c_str(), 1);
    // With XDG_CONFIG_HOME unset, the settings path is built under HOME/.config, which the
    // location test expects.
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    fs::remove_all(base_);
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path base_;
};

TEST_F(OutputFolder, SettingsFileIsBareUtf16LeAndRoundTrips) {
  const std::string settings = SettingsFilePath();
  ASSERT_FALSE(settings.empty());
  ASSERT_TRUE(SaveOutputFolder("D:\\Out"));
  const std::string bytes = Slurp(settings);
  // "D:\Out" has six characters, each stored as one two-byte little-endian unit: 6 × 2 = 12 bytes.
  ASSERT_EQ(bytes.size(), 12u);  // six code units, no BOM, no terminator
  EXPECT_EQ(bytes, std::string("D\0:\0\\\0O\0u\0t\0", 12));
  EXPECT_EQ(LoadOutputFolder(), "D:\\Out");

  ASSERT_TRUE(SaveOutputFolder("/媒体/全景/"));
  EXPECT_EQ(LoadOutputFolder(), "/媒体/全景/");
  // The path has seven characters, each a single unit, so the file holds 14 bytes. Twelve more
  // would mean the old content had been kept.
  EXPECT_EQ(Slurp(settings).size(), 2u * 7);  // rewritten, not appended
}

TEST_F(OutputFolder, LongFileIsCutAt255Characters) {
  std::string bytes;
  // This builds 300 little-endian units cycling 'a' to 'z', 600 bytes in all, so only the first
  // 255 characters should come back.
  for (int i = 0; i < 300; ++i) bytes += std::string(1, static_cast<char>('a' + i % 26)) + '\0';
  std::ofstream(SettingsFilePath(), std::ios::binary).write(bytes.data(), 600);
  const std::string folder = LoadOutputFolder();
  EXPECT_EQ(folder.size(), 255u);
  EXPECT_EQ(folder.substr(0, 3), "abc");
}

TEST_F(OutputFolder, EmptyOrMissingFileGivesTheCreatedDefault) {
  // The default is HOME/"Kuvo Player" with a trailing slash.
  const std::string expected = (base_ / "home" / "Kuvo Player").string() + "/";
  // An empty file is "no folder chosen", never the current directory.
  std::ofstream(SettingsFilePath(), std::ios::binary).close();
  EXPECT_EQ(LoadOutputFolder(), expected);

  fs::remove(SettingsFilePath());
  const std::string folder = LoadOutputFolder();
  EXPECT_EQ(folder, expected);
  // Loading the default creates the folder on disk.
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(fs::exists(SettingsFilePath()));  // the default is not stored
}

TEST_F(OutputFolder, PlantedLinkIsNeitherReadNorWrittenThrough) {
  const std::string settings = SettingsFilePath();
  const fs::path victim = base_ / "victim.txt";
  std::ofstream(victim) << "precious";
  // The settings name is made a link to a file outside the config folder, and the reader must
  // refuse it.
  fs::create_symlink(victim, settings);
  std::u16string folder;
  EXPECT_FALSE(ReadSettingsFile(settings, &folder));
  // Saving replaces the link by a file of ours; the link's target is untouched.
  EXPECT_TRUE(SaveOutputFolder("/elsewhere"));
  EXPECT_EQ(Slurp(victim.string()), "precious");
  EXPECT_FALSE(fs::is_symlink(settings));
  EXPECT_EQ(LoadOutputFolder(), "/elsewhere");
  // The saved file is readable and writable by its owner only.
  EXPECT_EQ(fs::status(settings).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(OutputFolder, SettingsLiveInThePrivateConfigFolderThatOutlivesALogout) {
  EXPECT_EQ(SettingsFilePath(), (base_ / "home" / ".config" / "kuvo-player" / kSettingsFileName).string());
  const auto perms = fs::status(base_ / "home" / ".config" / "kuvo-player").permissions();
  // The config folder grants no group or other permissions.
  EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  setenv("XDG_CONFIG_HOME", (base_ / "cfg").c_str(), 1);
  // Once XDG_CONFIG_HOME is set, the path moves under it.
  EXPECT_EQ(SettingsFilePath(), (base_ / "cfg" / "kuvo-player" / kSettingsFileName).string());
}

// Files that are no path record are passed over: the default folder
// applies, and the file is left as it is.
TEST_F(OutputFolder, SettingsThatAreNoPathRecordAreIgnored) {
  const std::string settings = SettingsFilePath();
  const std::string fallback = (base_ / "home" / "Kuvo Player").string() + "/";
  struct Case {
    const char* name;
    std::string bytes;  // empty: a directory
  };
  // The cases are: an odd byte count that cannot be whole units, a high surrogate followed by 'x',
  // an even-length file over the size limit, and a directory.
  const Case cases[] = {
      {"odd length", std::string("D\0:", 3)},
      {"lone surrogate", std::string("D\0\x00\xD8x\0", 6)},
      {"too large", std::string(kMaxSettingsFileBytes + 2, 'a')},
      {"directory", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all is used because the previous case may have left a directory under this name.
    fs::remove_all(settings);
    if (c.bytes.empty()) {
      fs::create_directory(settings);
    } else {
      std::ofstream(settings, std::ios::binary).write(c.bytes.data(), c.bytes.size());
    }
    std::u16string folder;
    EXPECT_FALSE(ReadSettingsFile(settings, &folder));
    EXPECT_EQ(LoadOutputFolder(), fallback);
    if (!c.bytes.empty()) {
      // The refused file is left byte for byte as it was.
      EXPECT_EQ(Slurp(settings), c.bytes);
    }
  }
  fs::remove_all(settings);
}

TEST(WindowsDefaultFolderRule, FollowsTheProfileFolder) {
  // A temp folder under a profile's AppData\Local\Temp gives that profile's "Kuvo Player" folder.
  // Any other shape gives an empty string.
  EXPECT_EQ(WindowsDefaultOutputFolder(u"C:\\Users\\Ann\\AppData\\Local\\Temp\\"), u"C:\\Users\\Ann\\Kuvo Player\\");
  EXPECT_EQ(WindowsDefaultOutputFolder(u"D:\\Temp\\"), u"");
  EXPECT_EQ(WindowsDefaultOutputFolder(u"Local\\Temp\\"), u"");
}

TEST(JoinOutputPath, AddsASeparatorOnlyWhenMissing) {
  EXPECT_EQ(JoinOutputPath("/home/ann/Kuvo Player/", "a.jpg"), "/home/ann/Kuvo Player/a.jpg");
  // A folder without a trailing separator gets "/" added, even after a backslash-style path. An
  // empty folder gives the bare file name.
  EXPECT_EQ(JoinOutputPath("D:\\Out", "ScreenShot_1.jpg"), "D:\\Out/ScreenShot_1.jpg");
  EXPECT_EQ(JoinOutputPath("", "a.jpg"), "a.jpg");
}

TEST(ProgramFolders, HangOffTheExecutableFolder) {
  const kuvo::ProgramFolders f = kuvo::GetProgramFolders();
  EXPECT_EQ(f.executable, kuvo::ExecutableFolder());
  EXPECT_EQ(f.skin_settings, f.executable + "skinlib.ini");
  EXPECT_EQ(f.snapshots, f.executable + "snapshots/");
  EXPECT_EQ(f.records, f.executable + "records/");
  testing::internal::CaptureStdout();
  // StartupThemeId(-1) gives 2 and prints that line to standard output.
  EXPECT_EQ(StartupThemeId(-1), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "m_nThemeid=2\n");
}

}  // namespace

namespace {

TEST(CaptureNames, StemJoinAndNumbering) {
  // std::tm counts years from 1900 and months from 0, so tm_mon 11 is December.
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 45;
  t.tm_sec = 9;
  const std::string stem = CaptureStem(kScreenshotPrefix, t);
  EXPECT_EQ(stem, "ScreenShot_2026-12-05-07-45-09");
  EXPECT_EQ(CaptureStem(kScreenRecordPrefix, t), "ScreenRecord_2026-12-05-07-45-09");

  // The folder's own trailing separator no longer decides where the file
  // lands: both forms put it inside the folder.
  const auto none = [](const std::string&) { return false; };
  struct Case {
    const char* folder;
    const char* expected;
  };
  for (const Case& c : {Case{"/out", "/out/ScreenShot_2026-12-05-07-45-09.jpg"},
                        Case{"/out/", "/out/ScreenShot_2026-12-05-07-45-09.jpg"},
                        Case{"", "ScreenShot_2026-12-05-07-45-09.jpg"}}) {
    EXPECT_EQ(FreeCapturePath(c.folder, stem, ".jpg", none), c.expected);
  }

  // Two (three) shots in one second: the later ones are numbered.
  const fs::path dir = fs::temp_directory_path() / ("kuvo-capture-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::vector<std::string> made;
  for (int i = 0; i < 3; ++i) {
    // This overload checks the real disk. Each file is written before the next call, so the second
    // and third calls find the name taken.
    made.push_back(FreeCapturePath(dir.string(), stem, ".jpg"));
    std::ofstream(made.back()) << i;
  }
  EXPECT_EQ(fs::path(made[0]).filename(), "ScreenShot_2026-12-05-07-45-09.jpg");
  EXPECT_EQ(fs::path(made[1]).filename(), "ScreenShot_2026-12-05-07-45-09_1.jpg");
  EXPECT_EQ(fs::path(made[2]).filename(), "ScreenShot_2026-12-05-07-45-09_2.jpg");
  fs::remove_all(dir);
}

}  // namespace
