#pragma once
// A small tmpfs mounted for one test, to fill up on purpose: a full disk
// without touching the machine's real ones. Mounting needs root; without it
// mounted() is false and the test skips.
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kuvo::testing {

class SmallTmpfs {
 public:
  explicit SmallTmpfs(size_t kilobytes) {
    if (geteuid() != 0) return;
    char pattern[] = "/tmp/kuvo-full-XXXXXX";
    if (!mkdtemp(pattern)) return;
    m_path = pattern;
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
    if (mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
      m_mounted = true;
    } else {
      rmdir(m_path.c_str());
      m_path.clear();
    }
  }
  ~SmallTmpfs() {
    if (!m_mounted) return;
    umount2(m_path.c_str(), MNT_DETACH);
    rmdir(m_path.c_str());
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return m_mounted; }
  // The mount point, without a trailing '/'.
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
  bool m_mounted = false;
};

}  // namespace kuvo::testing
