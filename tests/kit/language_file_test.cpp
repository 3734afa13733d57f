// Language.ini: exactly 4 bytes written; anything odd under the name is
// ignored with one line on stdout.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>

#include "ui/kit/language_file.h"

namespace kuvo::ui {
namespace {

namespace fs = std::filesystem;

// Each test gets its own directory, named by process id and test name, so the cases never see one
// another's files; path_ is the language file inside it.
class LanguageFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kuvo-lang-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / kLanguageFileName).string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Writes the raw bytes in binary mode and replaces any earlier contents.
  void WriteBytes(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  fs::path dir_;
  std::string path_;
};

TEST_F(LanguageFileTest, WritesExactlyFourLittleEndianBytesPrivately) {
  // Writing English over Chinese checks that the second write truncates the file: the size must
  // stay 4, the low two bytes hold the id in little-endian order and the high two are zero.
  for (uint32_t id : {kLanguageIdChinese, kLanguageIdEnglish}) {  // the second truncates the first
    ASSERT_EQ(WriteLanguageFile(path_, id), 0);
    EXPECT_EQ(fs::file_size(path_), 4u);
    std::ifstream in(path_, std::ios::binary);
    char b[4];
    in.read(b, 4);
    EXPECT_EQ(static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8, static_cast<int>(id));
    EXPECT_EQ(b[2], 0);
    EXPECT_EQ(b[3], 0);
    testing::internal::CaptureStdout();
    // A good file is read back silently, with nothing on stdout.
    EXPECT_EQ(ReadLanguageFile(path_), id);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // The written file must be readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LanguageFileTest, MissingFileIsSilent) {
  testing::internal::CaptureStdout();
  // A missing file yields no value and prints nothing, unlike the damaged cases below.
  EXPECT_FALSE(ReadLanguageFile(path_));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(LanguageFileTest, DamagedOrForeignFilesAreIgnoredWithOneLine) {
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  // Four bytes that read as a valid choice; the link case points at a copy of them.
  const std::string good("\x04\x08\x00\x00", 4);
  const Case cases[] = {
      {"three bytes", [&] { WriteBytes(good.substr(0, 3)); }},
      {"five bytes", [&] { WriteBytes(good + "x"); }},
      {"empty", [&] { WriteBytes(""); }},
      {"German", [&] { WriteBytes(std::string("\x07\x04\x00\x00", 4)); }},
      {"big endian", [&] { WriteBytes(std::string("\x00\x00\x08\x04", 4)); }},
      {"a link to a good file",
       [&] {
         std::ofstream((dir_ / "real").string(), std::ios::binary) << good;
         fs::create_symlink(dir_ / "real", path_);
       }},
      {"a directory", [&] { fs::create_directory(path_); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    // Clears whatever the previous case planted, whether a file, a link, a directory or a FIFO.
    fs::remove_all(path_);
    c.plant();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadLanguageFile(path_)) << c.what;
    const std::string out = testing::internal::GetCapturedStdout();
    // Each rejection must print exactly one line.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.what << ": " << out;
  }
}

TEST_F(LanguageFileTest, NeverWritesThroughALinkOrIntoADirectory) {
  const fs::path target = dir_ / "target";
  std::ofstream(target.string()) << "keep";
  // The write must replace the link with a regular file, and the file the link named must still
  // read "keep".
  fs::create_symlink(target, path_);
  // The link is replaced by a file of ours; what it pointed to is untouched.
  EXPECT_EQ(WriteLanguageFile(path_, kLanguageIdChinese), 0);
  EXPECT_FALSE(fs::is_symlink(path_));
  EXPECT_EQ(ReadLanguageFile(path_), kLanguageIdChinese);
  std::ifstream in(target.string());
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");
  fs::remove(path_);
  fs::create_directory(path_);
  // Writing onto a directory or into a missing folder must fail with a nonzero result.
  EXPECT_NE(WriteLanguageFile(path_, kLanguageIdChinese), 0);
  EXPECT_NE(WriteLanguageFile((dir_ / "no-such-folder" / kLanguageFileName).string(), kLanguageIdChinese), 0);
}

}  // namespace
}  // namespace kuvo::ui
