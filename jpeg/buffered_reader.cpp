/*
 * Keeps a window [pos_, end_) of unconsumed file bytes in one buffer of size_ bytes taken from the
 * caller's allocator. Fill slides the unconsumed tail to the front before reading more, and Resize
 * moves that tail into a fresh block. Remember records a file position, and Rewind drops whatever
 * the buffer held and seeks back so that the next read starts there.
 */
#include "jpeg/buffered_reader.h"

#include <algorithm>
#include <cstring>

namespace kuvo::jpeg {

BufferedReader::~BufferedReader() {
  if (buffer_) allocator_.release(buffer_, allocator_.context);
}

int32_t BufferedReader::Resize(size_t size) {
  // The new size never drops below the bytes still unconsumed, so Resize never discards data.
  size = std::max(size, Available());
  auto* fresh = static_cast<uint8_t*>(allocator_.allocate(size, allocator_.context));
  if (!fresh) return kOutOfMemory;
  const size_t kept = Available();
  if (kept) std::memcpy(fresh, buffer_ + pos_, kept);
  if (buffer_) allocator_.release(buffer_, allocator_.context);
  buffer_ = fresh;
  size_ = size;
  pos_ = 0;
  end_ = kept;
  return kOk;
}

bool BufferedReader::Fill() {
  if (pos_ < end_) {
    std::memmove(buffer_, buffer_ + pos_, end_ - pos_);
    end_ -= pos_;
  } else {
    end_ = 0;
  }
  pos_ = 0;
  // A full buffer counts as success without any read.
  if (end_ == size_) return true;
  const size_t got = std::fread(buffer_ + end_, 1, size_ - end_, file_);
  end_ += got;
  return got > 0;
}

bool BufferedReader::Skip(uint64_t count) {
  while (count > 0) {
    if (pos_ == end_ && !Fill()) return false;
    const size_t step = static_cast<size_t>(std::min<uint64_t>(count, end_ - pos_));
    pos_ += step;
    count -= step;
  }
  return true;
}

bool BufferedReader::Remember() {
  start_ = std::ftell(file_);
  return start_ >= 0;
}

bool BufferedReader::Rewind() {
  pos_ = end_ = 0;
  std::clearerr(file_);
  return std::fseek(file_, start_, SEEK_SET) == 0;
}

}  // namespace kuvo::jpeg
