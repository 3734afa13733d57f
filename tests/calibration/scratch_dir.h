#pragma once
// A fresh directory per test, removed with everything in it afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/fixtures/record_writer.h"

namespace kuvo::testing {

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kuvo-calib-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes `bytes` to a file named `name` in the directory; returns its path.
  std::string Write(const std::string& name, const fixtures::Bytes& bytes) {
    const std::string path = (dir_ / name).string();
    EXPECT_TRUE(fixtures::WriteFile(path, bytes));
    return path;
  }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

}  // namespace kuvo::testing
