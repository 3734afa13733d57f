#pragma once
// Test helpers of the MP4 library: outputs held in memory (whole, or sparse
// for files of several GiB) and a walk of a written file's boxes.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mp4/mp4_output.h"

namespace kuvo::test {

// An output in memory. With `dropAtLeast` set, writes of that many bytes or
// more only move the position (sample data of huge files); the rest is kept.
class MemoryOutput : public Mp4Output {
 public:
  explicit MemoryOutput(size_t dropAtLeast = SIZE_MAX) : m_dropAtLeast(dropAtLeast) {}
  int Write(const void* data, size_t size) override;
  int Read(void* data, size_t size) override;
  int Seek(int64_t offset, int origin) override;
  uint64_t Tell() const override { return m_position; }
  uint64_t Size() const override { return m_size; }

  // The kept bytes of [offset, offset + size); false when any were dropped.
  bool Get(uint64_t offset, size_t size, std::vector<uint8_t>* out) const;
  // All bytes, for a file that dropped none.
  std::vector<uint8_t> All() const;

 private:
  size_t m_dropAtLeast;
  std::map<uint64_t, std::vector<uint8_t>> m_pieces;  // by offset; later writes win
  uint64_t m_position = 0;
  uint64_t m_size = 0;
};

struct BoxInfo {
  std::string path;  // e.g. "moov/trak/mdia"
  uint64_t offset = 0;
  uint64_t size = 0;
  uint32_t headerSize = 0;
};

// Every box of `bytes` (which start at file offset `base`), containers
// opened; the payload of a leaf is bytes[offset - base + header, ...).
std::vector<BoxInfo> WalkBoxes(const std::vector<uint8_t>& bytes, uint64_t base = 0);
// Paths of the direct children of `parent` (empty: top level), in order.
std::vector<std::string> ChildTypes(const std::vector<BoxInfo>& boxes, const std::string& parent);
const BoxInfo* FindBox(const std::vector<BoxInfo>& boxes, const std::string& path, int nth = 0);

}  // namespace kuvo::test
