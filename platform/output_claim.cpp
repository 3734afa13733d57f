#include "platform/output_claim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/safe_output.h"
#include "platform/temporary_files.h"

namespace kuvo {

bool OutputNameClaim::Claim(const std::string& path) {
  Release();
  const size_t slash = path.rfind('/');
  RemoveOutputLeftovers(slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash)));
  std::string marker = TemporaryTemplate(path);
  // From the marker's creation until the placeholder is in the table.
  const TemporaryFileWindow window;
  const int fd = mkostemp(marker.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // The placeholder's bits are those the output will keep when it is
  // renamed over it.
  struct stat st {};
  const bool ready = fchmod(fd, NewFileMode(0666)) == 0 && fstat(fd, &st) == 0;
  int error = errno;
  close(fd);
  // Registered before the name appears: a signal in between removes both.
  const int slot = ready ? RegisterTemporary(marker, path, st.st_dev, st.st_ino) : -1;
  // link() never replaces: the one exclusive step that takes the name.
  if (!ready || link(marker.c_str(), path.c_str()) != 0) {
    if (ready) error = errno;
    UnregisterTemporary(slot);
    unlink(marker.c_str());
    errno = error;
    return false;
  }
  m_path = path;
  m_marker = marker;
  m_device = st.st_dev;
  m_inode = st.st_ino;
  m_slot = slot;
  return true;
}

void OutputNameClaim::Release() {
  if (m_path.empty()) return;
  struct stat st {};
  if (lstat(m_path.c_str(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode && st.st_size == 0) {
    unlink(m_path.c_str());
  }
  unlink(m_marker.c_str());
  UnregisterTemporary(m_slot);
  m_slot = -1;
  m_path.clear();
  m_marker.clear();
}

}  // namespace kuvo
