// Memory freed by the program leaves the process when it is handed back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/freed_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define KUVO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KUVO_ADDRESS_SANITIZER 1
#endif
#endif

namespace kuvo {
namespace {

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Blocks small enough to come from the allocator's pools, freed with one
// kept above them so that none of it is given back by the free itself:
// what a closed video's many picture buffers leave.
TEST(FreedMemory, PooledBlocksLeaveTheProcess) {
#ifdef KUVO_ADDRESS_SANITIZER
  // Its allocator stands in for the C library's and keeps freed blocks in
  // a quarantine: there is nothing of the C library's to hand back.
  GTEST_SKIP() << "the address sanitizer replaces the C library's allocator";
#endif
  constexpr size_t kBlock = 64 * 1024;
  constexpr size_t kCount = 2048;  // 128 MB
  std::vector<char*> blocks;
  for (size_t i = 0; i < kCount; ++i) {
    blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
    ASSERT_NE(blocks.back(), nullptr);
    std::memset(blocks.back(), 1, kBlock);
  }
  char* keeper = static_cast<char*>(std::malloc(kBlock));
  std::memset(keeper, 1, kBlock);
  for (char* block : blocks) std::free(block);
  const long freed = ResidentKb();
  ReturnFreedMemory();
  EXPECT_LT(ResidentKb(), freed - 100 * 1024);
  std::free(keeper);
}

}  // namespace
}  // namespace kuvo
