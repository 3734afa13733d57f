/*
 * Tests the MediaInfo binding: one real bind that reads a generated picture's frame size, and a
 * library without MediaInfoList_Count_Get_Files that must be refused. Binding state is kept across
 * calls, so each test calls ResetForTesting first and the second resets again on leaving.
 * WriteBmp's file is named by process id and removed at the end.
 */
#include "engine/mediainfo_binding.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace mi = kuvo::mediainfo;
namespace fs = std::filesystem;

namespace {

// A 24-bit BMP of the given size: the smallest picture MediaInfo reads.
std::string WriteBmp(int width, int height) {
  const fs::path path = fs::temp_directory_path() / ("kuvo-mi-" + std::to_string(getpid()) + ".bmp");
  // Rows pad to a multiple of 4 bytes: a width of 64 gives 192, a width of 16 gives 48.
  const uint32_t row = (width * 3 + 3) & ~3u;
  const uint32_t data = row * height;
  std::vector<uint8_t> b(54 + data, 0);
  auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF; };
  b[0] = 'B'; b[1] = 'M';
  // 54 is the 14-byte file header plus the 40-byte info header.
  put32(2, 54 + data); put32(10, 54); put32(14, 40);
  put32(18, width); put32(22, height);
  b[26] = 1; b[28] = 24; put32(34, data);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(b.data()), b.size());
  return path.string();
}

TEST(MediaInfoBinding, RealLibraryGivesTheFrameSize) {
  mi::ResetForTesting();
  ASSERT_EQ(mi::Bind(), 1) << mi::LastError();
  const int loads = mi::LoadCount();
  // A second Bind returns 1 without loading again.
  EXPECT_EQ(mi::Bind(), 1);
  EXPECT_EQ(mi::LoadCount(), loads);  // bound once

  const std::string bmp = WriteBmp(64, 32);
  int w = -1, h = -1;
  EXPECT_EQ(mi::QueryFrameSize(bmp, /*image=*/true, &w, &h), 0);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  // A failed query returns -1 and zeroes the width that held 64.
  EXPECT_EQ(mi::QueryFrameSize("/no/such/file.mp4", false, &w, &h), -1);
  EXPECT_EQ(w, 0);
  fs::remove(bmp);
}

TEST(MediaInfoBinding, IncompleteLibraryIsUnloadedAndTreatedAsMissing) {
  mi::ResetForTesting(MEDIAINFO_STANDIN);
  EXPECT_EQ(mi::Bind(), -1);
  EXPECT_FALSE(mi::IsBound());
  // LastError names the export that was not found.
  EXPECT_NE(mi::LastError().find("MediaInfoList_Count_Get_Files"), std::string::npos) << mi::LastError();

  // Without MediaInfo every frame size is 0 and the failure text stands in.
  const std::string bmp = WriteBmp(16, 8);
  int w = -1, h = -1;
  mi::QueryFrameSize(bmp, mi::kStreamImage, &w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  mi::Handle handle;
  EXPECT_FALSE(handle.valid());
  // An unbound handle answers each query with the load failure text.
  EXPECT_EQ(handle.Get(mi::kStreamVideo, "Width"), "Unable to load MediaInfo.dll");
  fs::remove(bmp);
  mi::ResetForTesting();
}

}  // namespace
