#pragma once
// A file opened for reading at 64-bit positions, closed when the object goes
// away. The readers check every claimed size against Size() before they
// allocate or read, so a hostile size never turns into a big allocation.
#include <cstddef>
#include <cstdint>

namespace kuvo {

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // False when the path is null or the file cannot be opened as a regular file.
  bool Open(const char* path);
  uint64_t Size() const { return size_; }
  // Reads exactly `length` bytes at `position`; false on a short read.
  bool ReadAt(uint64_t position, void* buffer, size_t length) const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

inline uint16_t LoadBe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t LoadBe32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline uint64_t LoadBe64(const uint8_t* p) { return uint64_t{LoadBe32(p)} << 32 | LoadBe32(p + 4); }
inline uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace kuvo
