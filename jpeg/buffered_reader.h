#pragma once
// Reads a file through one buffer whose size the caller chooses. The marker
// check and libjpeg-turbo's source manager both draw from it.
#include <cstdint>
#include <cstdio>

#include "jpeg/jpeg_codec.h"

namespace kuvo::jpeg {

class BufferedReader {
 public:
  BufferedReader(FILE* file, const Allocator& allocator) : file_(file), allocator_(allocator) {}
  ~BufferedReader();
  BufferedReader(const BufferedReader&) = delete;
  BufferedReader& operator=(const BufferedReader&) = delete;

  // Sets the buffer size; bytes not yet consumed are kept.
  int32_t Resize(size_t size);

  // Refills the buffer from the file; false at the end of the file.
  bool Fill();

  // One byte, or -1 at the end of the file.
  int Byte() {
    if (pos_ == end_ && !Fill()) return -1;
    return buffer_[pos_++];
  }
  // False when the file ends first.
  bool Skip(uint64_t count);

  // Goes back to where the file stood when the reader was made.
  bool Rewind();
  bool Remember();

  const uint8_t* Data() const { return buffer_ + pos_; }
  size_t Available() const { return end_ - pos_; }
  // Marks `count` bytes of Data() as consumed.
  void Consume(size_t count) { pos_ += count; }

 private:
  FILE* file_;
  Allocator allocator_;
  uint8_t* buffer_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  size_t end_ = 0;
  long start_ = 0;
};

}  // namespace kuvo::jpeg
