#pragma once
// Holding a free output name from the moment it is chosen until the finished
// file is renamed onto it, so that two jobs choosing "the first free name"
// at once (two processes, or two threads) never both take the same one.
//
// The claim is an empty placeholder under the name, created exclusively and
// hard-linked to a marker that looks like a SafeOutput temporary file
// (".NAME.kuvo-part-PID-XXXXXX"). The writer then renames its complete file
// over the placeholder. Release() removes the marker, and the placeholder
// only while it is still that same empty file: a finished output, or
// anything else that took the name, is never touched. INT, TERM, HUP and
// QUIT release it too (with InstallOutputCleanupOnSignals); a run killed
// outright leaves a marker whose process is gone, and the next sweep of
// the folder (every SafeOutput::Open there) removes marker and placeholder.
#include <sys/types.h>

#include <string>

namespace kuvo {

class OutputNameClaim {
 public:
  OutputNameClaim() = default;
  ~OutputNameClaim() { Release(); }
  OutputNameClaim(const OutputNameClaim&) = delete;
  OutputNameClaim& operator=(const OutputNameClaim&) = delete;

  // Takes `path` when no file of that name exists. False with errno set
  // otherwise: EEXIST when the name is taken, else why the folder refused.
  bool Claim(const std::string& path);
  // Gives the name up (see above); safe to call again.
  void Release();

  bool held() const { return !m_path.empty(); }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
  std::string m_marker;
  dev_t m_device = 0;
  ino_t m_inode = 0;
  int m_slot = -1;
};

}  // namespace kuvo
