#pragma once
// Writing an output file so that nothing is ever lost.
//
// The bytes go into a private temporary file in the output's own folder
// (".<name>.kuvo-part-<pid>-XXXXXX"); only a complete, flushed file is
// renamed onto the final name. A failure, a stop, a full disk or a signal
// therefore never leaves a partial file under the final name, and never
// changes a file that was there. Every writer of the program goes through
// this: stitched photos, converted and merged videos, screenshots,
// recordings, the settings and the language file.
//
//   SafeOutput out;
//   OutputOptions options;
//   options.inputs = {inputPath};          // refuse writing over an input
//   options.replaceExisting = overwrite;   // or refuse an existing output
//   if (out.Open(outputPath, options) != OutputStatus::kOk) ... out.Describe()
//   write through out.fd(), out.Stream() or out.temporaryPath()
//   if (out.Commit() != OutputStatus::kOk) ... // nothing under the final name
//
// An object destroyed without Commit() removes its temporary file. The
// temporary files of a run that was killed outright (SIGKILL, power loss)
// are recognisable by name and removed by the next Open() in that folder
// once their process is gone. InstallOutputCleanupOnSignals() makes INT,
// TERM, HUP and QUIT remove the temporary files of this process before it
// ends.
//
// Plain POSIX, no GUI library: callers in every layer use it.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kuvo {

enum class OutputStatus {
  kOk = 0,
  kExists,        // the final name exists and replacing it was not allowed
  kSameAsInput,   // the final name is one of the inputs (same device and inode)
  kNotAFile,      // the final name is a directory or another non-file
  kCannotCreate,  // the temporary file could not be created (folder missing, no permission)
  kWriteFailed,   // writing, flushing or renaming failed (full disk, I/O error)
};

struct OutputOptions {
  // False: an output name that exists is refused at Open() and, should it
  // appear meanwhile, at Commit() too.
  bool replaceExisting = true;
  // fsync of the file before the rename and of the folder after it; media
  // outputs and settings keep it on.
  bool flushToDisk = true;
  // Permission bits of a new file, before the umask. A file that is
  // replaced keeps its own bits unless `keepReplacedMode` is off (private
  // files: whatever sits under the name, even a hard link to another
  // file, says nothing about the bits ours must have).
  unsigned mode = 0666;
  bool keepReplacedMode = true;
  // Files the output must not be, by any path (relative, "..", symbolic or
  // hard links): compared by device and inode.
  std::vector<std::string> inputs;
};

class SafeOutput {
 public:
  SafeOutput() = default;
  ~SafeOutput();
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  // Checks the final name against the options and creates the temporary
  // file. Leftovers of killed runs in the same folder are removed first.
  OutputStatus Open(const std::string& finalPath, const OutputOptions& options = {});

  // The temporary file, open for writing (O_CLOEXEC); -1 before Open().
  // After Stream() the stream owns it: write through one or the other.
  int fd() const { return m_fd; }
  // A stdio stream on the temporary file (made on the first call).
  FILE* Stream();
  // Where the bytes go until Commit(). A library that opens files by name
  // may write there; a tool that replaces the file by rename must flush it.
  const std::string& temporaryPath() const { return m_tempPath; }
  const std::string& finalPath() const { return m_finalPath; }

  // Writes all bytes (retrying short writes); false on any error.
  bool WriteAll(const void* data, size_t size);

  // Flushes, syncs and renames the temporary file onto the final name.
  // On any failure the temporary file is removed and the final name is as
  // it was.
  OutputStatus Commit();
  // Removes the temporary file; the final name is untouched.
  void Discard();

  bool open() const { return !m_tempPath.empty(); }
  // errno of the last failure, 0 if none.
  int lastError() const { return m_errno; }
  // One line for a message: what failed, with the path and the reason.
  std::string Describe(OutputStatus status) const;

 private:
  void CloseQuietly();
  OutputStatus Fail(OutputStatus status, int error);

  std::string m_finalPath;
  std::string m_tempPath;
  OutputOptions m_options;
  int m_fd = -1;
  FILE* m_stream = nullptr;
  int m_slot = -1;  // signal-cleanup registration
  int m_errno = 0;
};

// Writes a whole buffer as `path` through a SafeOutput.
OutputStatus WriteFileSafely(const std::string& path, const void* data, size_t size,
                             const OutputOptions& options = {});

// True when both paths name one existing file (device and inode, links
// followed).
bool IsSameFile(const std::string& a, const std::string& b);

// True for a name (no folder) that SafeOutput gives its temporary files.
bool IsOutputLeftoverName(std::string_view name);

// Removes temporary files of SafeOutputs in `folder` whose process no
// longer runs (ours only: same owner, regular files). Returns how many.
int RemoveOutputLeftovers(const std::string& folder);

// INT, TERM, HUP and QUIT remove the temporary files of every open
// SafeOutput of this process, then go on as before (to a handler that was
// installed earlier, or to the default action). Call once at start-up;
// repeated calls do nothing.
void InstallOutputCleanupOnSignals();

}  // namespace kuvo
