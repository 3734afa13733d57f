#include "app/output_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/program_folders.h"
#include "platform/folders.h"

namespace fs = std::filesystem;
using namespace kuvo::app;

namespace {

class OutputFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("kuvo-app-" + std::to_string(getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "home");
    fs::create_directories(base_ / "tmp");
    setenv("HOME", (base_ / "home").c_str(), 1);
    setenv("TMPDIR", (base_ / "tmp").c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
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
  ASSERT_EQ(bytes.size(), 12u);  // six code units, no BOM, no terminator
  EXPECT_EQ(bytes, std::string("D\0:\0\\\0O\0u\0t\0", 12));
  EXPECT_EQ(LoadOutputFolder(), "D:\\Out");

  ASSERT_TRUE(SaveOutputFolder("/媒体/全景/"));
  EXPECT_EQ(LoadOutputFolder(), "/媒体/全景/");
  EXPECT_EQ(Slurp(settings).size(), 2u * 7);  // rewritten, not appended
}

TEST_F(OutputFolder, LongFileIsCutAt255Characters) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += std::string(1, static_cast<char>('a' + i % 26)) + '\0';
  std::ofstream(SettingsFilePath(), std::ios::binary).write(bytes.data(), 600);
  const std::string folder = LoadOutputFolder();
  EXPECT_EQ(folder.size(), 255u);
  EXPECT_EQ(folder.substr(0, 3), "abc");
}

TEST_F(OutputFolder, EmptyOrMissingFileGivesTheCreatedDefault) {
  const std::string expected = (base_ / "home" / "Kuvo Player").string() + "/";
  // An empty file is "no folder chosen", never the current directory.
  std::ofstream(SettingsFilePath(), std::ios::binary).close();
  EXPECT_EQ(LoadOutputFolder(), expected);

  fs::remove(SettingsFilePath());
  const std::string folder = LoadOutputFolder();
  EXPECT_EQ(folder, expected);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(fs::exists(SettingsFilePath()));  // the default is not stored
}

TEST_F(OutputFolder, PlantedLinkIsNeitherReadNorWrittenThrough) {
  const std::string settings = SettingsFilePath();
  const fs::path victim = base_ / "victim.txt";
  std::ofstream(victim) << "precious";
  fs::create_symlink(victim, settings);
  std::u16string folder;
  EXPECT_FALSE(ReadSettingsFile(settings, &folder));
  // Saving replaces the link by a file of ours; the link's target is untouched.
  EXPECT_TRUE(SaveOutputFolder("/elsewhere"));
  EXPECT_EQ(Slurp(victim.string()), "precious");
  EXPECT_FALSE(fs::is_symlink(settings));
  EXPECT_EQ(LoadOutputFolder(), "/elsewhere");
  EXPECT_EQ(fs::status(settings).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(WindowsDefaultFolderRule, FollowsTheProfileFolder) {
  EXPECT_EQ(WindowsDefaultOutputFolder(u"C:\\Users\\Ann\\AppData\\Local\\Temp\\"), u"C:\\Users\\Ann\\Kuvo Player\\");
  EXPECT_EQ(WindowsDefaultOutputFolder(u"D:\\Temp\\"), u"");
  EXPECT_EQ(WindowsDefaultOutputFolder(u"Local\\Temp\\"), u"");
}

TEST(JoinOutputPath, AddsASeparatorOnlyWhenMissing) {
  EXPECT_EQ(JoinOutputPath("/home/ann/Kuvo Player/", "a.jpg"), "/home/ann/Kuvo Player/a.jpg");
  EXPECT_EQ(JoinOutputPath("D:\\Out", "ScreenShot_1.jpg"), "D:\\Out/ScreenShot_1.jpg");
  EXPECT_EQ(JoinOutputPath("", "a.jpg"), "a.jpg");
}

TEST(ProgramFolders, HangOffTheExecutableFolder) {
  const ProgramFolders f = GetProgramFolders();
  EXPECT_EQ(f.executable, kuvo::ExecutableFolder());
  EXPECT_EQ(f.skin_settings, f.executable + "skinlib.ini");
  EXPECT_EQ(f.snapshots, f.executable + "snapshots/");
  EXPECT_EQ(f.records, f.executable + "records/");
  testing::internal::CaptureStdout();
  EXPECT_EQ(StartupThemeId(-1), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "m_nThemeid=2\n");
}

}  // namespace
