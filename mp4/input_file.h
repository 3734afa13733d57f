#pragma once
// A file opened for reading at 64-bit positions, closed when the object goes
// away. The readers check every claimed size against Size() before they
// allocate or read, so a hostile size never turns into a big allocation.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "mp4/byte_order.h"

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

// A payload read from a file. lSize: 0 not found, -1 after a failure.
struct ContainerPayload {
  std::unique_ptr<uint8_t[]> specInfo;
  int32_t lSize = 0;

  const uint8_t* data() const { return specInfo.get(); }
};

// Reads [position, position + length) of the file into *out. A ContainerResult:
// 0, 0x80002 when the range is not in the file, 0x80004 when it does not fit
// a 32-bit payload or memory.
int ReadPayload(const InputFile& file, uint64_t position, uint64_t length, ContainerPayload* out);

}  // namespace kuvo
