/*
 * Wraps a read-only descriptor of a regular file whose size is taken once, at Open. ReadAt refuses
 * any range past that size and repeats pread until the whole range has arrived. ReadPayload uses
 * it to fill a ContainerPayload.
 */
#include "mp4/input_file.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mp4/container_result.h"

namespace kuvo {

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::Open(const char* path) {
  // An object that already holds a descriptor refuses a second Open, so the first descriptor is
  // never leaked.
  if (!path || fd_ >= 0) return false;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // A directory or a device has no meaningful size to walk.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

bool InputFile::ReadAt(uint64_t position, void* buffer, size_t length) const {
  if (fd_ < 0) return false;
  // Checking length against size_ - position, after position <= size_, cannot overflow; with size
  // 100 and position 96, a length of 8 fails because 8 > 4.
  if (position > size_ || length > size_ - position) return false;
  auto* out = static_cast<unsigned char*>(buffer);
  while (length > 0) {
    ssize_t n = ::pread(fd_, out, length, static_cast<off_t>(position));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    position += static_cast<uint64_t>(n);
    length -= static_cast<size_t>(n);
  }
  return true;
}

int ReadPayload(const InputFile& file, uint64_t position, uint64_t length, ContainerPayload* out) {
  if (length > static_cast<uint64_t>(INT32_MAX)) return kContainerOutOfMemory;
  if (position > file.Size() || length > file.Size() - position) return kContainerNotFound;
  // A zero length still allocates one byte, so an empty payload gets a buffer while lSize stays 0.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[std::max<uint64_t>(length, 1)]);
  if (!buffer) return kContainerOutOfMemory;
  if (length > 0 && !file.ReadAt(position, buffer.get(), static_cast<size_t>(length))) {
    return kContainerNotFound;
  }
  out->specInfo = std::move(buffer);
  out->lSize = static_cast<int32_t>(length);
  return kContainerOk;
}

}  // namespace kuvo
