#pragma once
// Where the MP4 writer's bytes go: the five output operations (write, read,
// seek, tell, size). BufferedFileOutput writes a file through a 512 KiB
// window; a test can give the writer any other output (in memory, sparse).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/safe_output.h"

namespace kuvo {

class Mp4Output {
 public:
  virtual ~Mp4Output() = default;
  // Results are Mp4Result codes.
  virtual int Write(const void* data, size_t size) = 0;
  virtual int Read(void* data, size_t size) = 0;
  // origin: 0 start, 1 current position, 2 end.
  virtual int Seek(int64_t offset, int origin) = 0;
  virtual uint64_t Tell() const = 0;
  virtual uint64_t Size() const = 0;
};

// A file written through a memory window, by way of the program's safe
// output: a private temporary file beside the final path that Commit
// flushes and renames there, so the final name appears only for a complete
// file. A file not committed is removed when the object goes away.
class BufferedFileOutput final : public Mp4Output {
 public:
  static constexpr size_t kWindow = 0x80000;

  BufferedFileOutput() = default;
  ~BufferedFileOutput() override;
  BufferedFileOutput(const BufferedFileOutput&) = delete;
  BufferedFileOutput& operator=(const BufferedFileOutput&) = delete;

  // 0, kMp4BadArgument, kMp4OutOfMemory, kMp4WriteFailed (cannot create).
  int Open(const std::string& finalPath);
  // Flushes, syncs and renames into place. kMp4WriteFailed when any write
  // failed since Open (the file is then removed).
  int Commit();
  // Removes the file without committing it.
  void Discard();
  bool IsOpen() const { return m_fd >= 0; }
  // What the system said about the last failure to create, write or
  // commit the file, with its path; empty when none failed.
  const std::string& Problem() const { return m_problem; }
  const std::string& TemporaryPath() const { return m_safe.temporaryPath(); }

  int Write(const void* data, size_t size) override;
  int Read(void* data, size_t size) override;
  int Seek(int64_t offset, int origin) override;
  uint64_t Tell() const override { return m_position; }
  uint64_t Size() const override { return m_size; }

 private:
  int Flush();
  void NoteWriteFailure();
  SafeOutput m_safe;
  std::string m_problem;
  int m_fd = -1;  // the safe output's temporary file
  std::unique_ptr<uint8_t[]> m_window;
  uint64_t m_windowStart = 0;  // file position of m_window[0]
  size_t m_windowFill = 0;
  uint64_t m_position = 0;
  uint64_t m_size = 0;
  bool m_failed = false;
};

// The writer's side file: sample tables spilled from memory. It has no name
// on disk (created beside the output and unlinked at once), so it goes away
// on every path, a crash included, and two recordings never share one.
class Mp4SideFile {
 public:
  Mp4SideFile() = default;
  ~Mp4SideFile();
  Mp4SideFile(const Mp4SideFile&) = delete;
  Mp4SideFile& operator=(const Mp4SideFile&) = delete;

  // `besidePath`: a file whose folder holds the side file. 0 or kMp4WriteFailed.
  int Create(const std::string& besidePath);
  // Appends and gives the offset the bytes landed at. 0 or kMp4WriteFailed.
  int Append(const void* data, size_t size, uint64_t* offset);
  // 0 or kMp4ReadFailed.
  int ReadAt(uint64_t offset, void* data, size_t size) const;
  bool IsOpen() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
  uint64_t m_size = 0;
};

}  // namespace kuvo
