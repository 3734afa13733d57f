/*
 * Writes an MP4 through a buffered window in front of the descriptor of m_safe, which opens,
 * commits or discards the final file. Write fills the window while positions stay contiguous and
 * flushes it otherwise; Read and Seek flush first and restart the window at the new position.
 * Commit flushes and commits through m_safe unless a write has failed. Mp4SideFile keeps appended
 * data in a nameless temporary file beside the output and reads it back by offset.
 */
#include "mp4/mp4_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "mp4/mp4_results.h"

namespace kuvo {

namespace {

// pwrite and pread may move fewer bytes than asked, or be interrupted before
// moving any; both are repeated until every byte has moved.
template <typename Byte, typename Transfer>
bool TransferAllAt(Transfer transfer, int fd, Byte* data, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t n = transfer(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // A transfer of zero bytes counts as a failure, because repeating it would loop forever.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool WriteAllAt(int fd, const uint8_t* data, size_t size, uint64_t offset) {
  return TransferAllAt(::pwrite, fd, data, size, offset);
}

bool ReadAllAt(int fd, uint8_t* data, size_t size, uint64_t offset) {
  return TransferAllAt(::pread, fd, data, size, offset);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // "/a/b.mp4" gives "/a", "/x.mp4" gives "/" (slash at 0), and "x.mp4" gives ".".
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// A unique private file in the folder of `path`, named after `stem`.
int MakeTemporary(const std::string& path, const char* stem, std::string* made) {
  std::string pattern = FolderOf(path) + "/" + stem + "XXXXXX";
  // mkostemp replaces the six X's in place, so pattern then holds the real name.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) *made = pattern;
  return fd;
}

}  // namespace

BufferedFileOutput::~BufferedFileOutput() { Discard(); }

int BufferedFileOutput::Open(const std::string& finalPath) {
  if (finalPath.empty() || m_fd >= 0) return kMp4BadArgument;
  m_window.reset(new (std::nothrow) uint8_t[kWindow]);
  if (!m_window) return kMp4OutOfMemory;
  m_problem.clear();
  if (const OutputStatus status = m_safe.Open(finalPath); status != OutputStatus::kOk) {
    m_problem = m_safe.Describe(status);
    m_window.reset();
    return kMp4WriteFailed;
  }
  // The descriptor belongs to m_safe; Commit and Discard only set m_fd to -1 and never close it
  // here.
  m_fd = m_safe.fd();
  m_windowStart = m_position = m_size = 0;
  m_windowFill = 0;
  m_failed = false;
  return kMp4Ok;
}

int BufferedFileOutput::Flush() {
  if (m_windowFill == 0) return kMp4Ok;
  const bool ok = WriteAllAt(m_fd, m_window.get(), m_windowFill, m_windowStart);
  // The window moves on even after a failed write, so its bytes are dropped rather than retried;
  // m_failed makes Commit refuse later.
  m_windowStart += m_windowFill;
  m_windowFill = 0;
  if (!ok) {
    NoteWriteFailure();
    return kMp4WriteFailed;
  }
  return kMp4Ok;
}

void BufferedFileOutput::NoteWriteFailure() {
  // Only the first failure's message is kept. A write that returns 0 may leave errno at 0, which
  // is reported as EIO.
  if (!m_failed) m_problem = "writing " + m_safe.finalPath() + " failed: " + std::strerror(errno ? errno : EIO);
  m_failed = true;
}

int BufferedFileOutput::Write(const void* data, size_t size) {
  if (m_fd < 0 || (!data && size)) return kMp4BadArgument;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // With a window at 0 holding 100 bytes, a write at position 100 is appended. After Seek(40, 0)
  // the positions differ, so the window is flushed and restarts at 40.
  if (m_position != m_windowStart + m_windowFill || m_windowFill + size > kWindow) {
    if (Flush() != kMp4Ok) return kMp4WriteFailed;
    m_windowStart = m_position;
  }
  // A write of kWindow bytes or more goes straight to the file, and the empty window restarts
  // right after it.
  if (size >= kWindow) {
    if (!WriteAllAt(m_fd, bytes, size, m_position)) {
      NoteWriteFailure();
      return kMp4WriteFailed;
    }
    m_windowStart = m_position + size;
  } else {
    std::memcpy(m_window.get() + m_windowFill, bytes, size);
    m_windowFill += size;
  }
  m_position += size;
  // m_size is the furthest byte written and is the base for Seek with origin 2.
  if (m_position > m_size) m_size = m_position;
  return kMp4Ok;
}

int BufferedFileOutput::Read(void* data, size_t size) {
  if (m_fd < 0 || (!data && size)) return kMp4BadArgument;
  if (Flush() != kMp4Ok) return kMp4WriteFailed;
  if (!ReadAllAt(m_fd, static_cast<uint8_t*>(data), size, m_position)) return kMp4ReadFailed;
  m_position += size;
  m_windowStart = m_position;
  return kMp4Ok;
}

int BufferedFileOutput::Seek(int64_t offset, int origin) {
  if (m_fd < 0) return kMp4BadArgument;
  int64_t base = 0;
  if (origin == 1) base = static_cast<int64_t>(m_position);
  else if (origin == 2) base = static_cast<int64_t>(m_size);
  else if (origin != 0) return kMp4BadArgument;
  // With base 10, an offset of -11 would land before byte 0 and is refused; positions past m_size
  // are allowed.
  if (offset < -base) return kMp4SeekFailed;
  if (Flush() != kMp4Ok) return kMp4WriteFailed;
  m_position = static_cast<uint64_t>(base + offset);
  m_windowStart = m_position;
  return kMp4Ok;
}

int BufferedFileOutput::Commit() {
  if (m_fd < 0) return kMp4BadArgument;
  // m_failed catches an earlier failed flush whose bytes were dropped, even if this last flush
  // succeeds.
  const bool ok = Flush() == kMp4Ok && !m_failed;
  m_fd = -1;
  m_window.reset();
  if (!ok) {
    m_safe.Discard();
    return kMp4WriteFailed;
  }
  const OutputStatus status = m_safe.Commit();
  if (status == OutputStatus::kOk) return kMp4Ok;
  m_problem = m_safe.Describe(status);
  return kMp4WriteFailed;
}

void BufferedFileOutput::Discard() {
  m_fd = -1;
  m_safe.Discard();
  m_window.reset();
}

Mp4SideFile::~Mp4SideFile() {
  if (m_fd >= 0) ::close(m_fd);
}

int Mp4SideFile::Create(const std::string& besidePath) {
  if (m_fd >= 0) return kMp4BadArgument;
  std::string made;
  // Unlinking the file right after creating it leaves it without a name, so its space is freed
  // once the descriptor closes.
  m_fd = MakeTemporary(besidePath, ".kuvo-tables-", &made);
  if (m_fd < 0) return kMp4WriteFailed;
  ::unlink(made.c_str());
  m_size = 0;
  return kMp4Ok;
}

int Mp4SideFile::Append(const void* data, size_t size, uint64_t* offset) {
  if (m_fd < 0) return kMp4WriteFailed;
  if (!WriteAllAt(m_fd, static_cast<const uint8_t*>(data), size, m_size)) return kMp4WriteFailed;
  // Every append lands at m_size, so the offsets handed back grow with each call.
  if (offset) *offset = m_size;
  m_size += size;
  return kMp4Ok;
}

int Mp4SideFile::ReadAt(uint64_t offset, void* data, size_t size) const {
  if (m_fd < 0 || !ReadAllAt(m_fd, static_cast<uint8_t*>(data), size, offset)) return kMp4ReadFailed;
  return kMp4Ok;
}

}  // namespace kuvo
