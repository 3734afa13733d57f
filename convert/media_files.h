#pragma once
// Opening inputs and creating outputs through libavformat, with the rules
// every job follows:
// - paths are plain local files: they are opened through the "file"
//   protocol only, so a name that looks like a URL or another protocol
//   ("http:...", "concat:...", "pipe:") is never interpreted;
// - the output is always MP4 with its index ("moov") written once at the
//   end, and spherical boxes allowed (see spherical_marking.h);
// - a job that does not complete removes the partial output it created.
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "convert/job_control.h"

namespace kuvo::convert {

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // 0, KUVO_CONVERT_ERR_INPUT or KUVO_CONVERT_ERR_STOPPED.
  int Open(const std::string& path, JobControl* control);
  AVFormatContext* ctx() const { return ctx_; }
  // Index of the best stream of a type, or -1.
  int BestStream(AVMediaType type) const;

 private:
  AVFormatContext* ctx_ = nullptr;
};

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // a file not Finish()ed successfully is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Prepares the muxer; streams are added by the caller, then Begin().
  // 0 or KUVO_CONVERT_ERR_NO_MEMORY.
  int Prepare(const std::string& path, JobControl* control);
  AVFormatContext* ctx() const { return ctx_; }
  AVStream* AddStream();
  // Creates the file and writes the header: 0, KUVO_CONVERT_ERR_CREATE_OUTPUT
  // (cannot create) or KUVO_CONVERT_ERR_WRITE.
  int Begin();
  // Interleaved write of a packet whose timestamps are in the output
  // stream's time base; 0 or KUVO_CONVERT_ERR_WRITE.
  int Write(AVPacket* packet);
  // Writes the index and closes the file; 0 or KUVO_CONVERT_ERR_WRITE.
  int Finish();
  const std::string& path() const { return path_; }

 private:
  AVFormatContext* ctx_ = nullptr;
  std::string path_;
  bool created_ = false;
  bool finished_ = false;
};

// Turns an FFmpeg error into a message for the diagnostics.
std::string AvErrorText(int error);

}  // namespace kuvo::convert
