#pragma once
// What SafeOutput and OutputNameClaim share about their temporary files:
// one naming pattern (so one sweep finds the leftovers of both) and one
// table the cleanup on signals reads.
#include <signal.h>
#include <sys/types.h>

#include <string>

namespace kuvo {

// mkostemp() template of a temporary file beside `finalPath`:
// "FOLDER/.NAME.kuvo-part-PID-XXXXXX".
std::string TemporaryTemplate(const std::string& finalPath);

// Permission bits of a new output file with `mode` before the umask.
unsigned NewFileMode(unsigned mode);

// Makes INT, TERM, HUP and QUIT remove `path`, and `claimed` too while it
// is still the empty file (device, inode) placed under a claimed name
// (`claimed` empty: none). Returns the slot for UnregisterTemporary, -1
// when the table is full (the next run's sweep then removes it).
int RegisterTemporary(const std::string& path, const std::string& claimed, dev_t device, ino_t inode);
void UnregisterTemporary(int slot);

// Held while a temporary file or a placeholder exists on disk but is not
// yet in the table. The cleanup signals are blocked on this thread, and a
// cleanup running on another thread waits for every such window to close
// before it sweeps the table and ends the process; a window opened after
// that cleanup began never creates anything: it waits for the end.
class TemporaryFileWindow {
 public:
  TemporaryFileWindow();
  ~TemporaryFileWindow();
  TemporaryFileWindow(const TemporaryFileWindow&) = delete;
  TemporaryFileWindow& operator=(const TemporaryFileWindow&) = delete;

 private:
  sigset_t m_previousMask;
};

}  // namespace kuvo
