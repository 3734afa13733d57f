#pragma once
// Opening inputs and creating outputs through libavformat, with the rules
// every job follows:
// - paths are plain local files: they are opened through the "file"
//   protocol only, so a name that looks like a URL or another protocol
//   ("http:...", "concat:...", "pipe:") is never interpreted;
// - the output is always MP4 with its index ("moov") written once at the
//   end, and spherical boxes allowed (see spherical_marking.h);
// - the output is written through a SafeOutput (platform/safe_output.h): a
//   private temporary file beside it, renamed onto its name only once
//   complete, so a job that does not complete leaves nothing under the
//   output's name and never changes a file that was there; an output that
//   is one of the inputs is refused.
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "convert/job_control.h"
#include "convert/job_options.h"
#include "platform/safe_output.h"

namespace kuvo::convert {

class MediaInput {
 public:
  MediaInput() = default;
  ~MediaInput();
  MediaInput(const MediaInput&) = delete;
  MediaInput& operator=(const MediaInput&) = delete;

  // 0, KUVO_CONVERT_ERR_INPUT or KUVO_CONVERT_ERR_STOPPED.
  int Open(const std::string& path, JobControl* control);
  AVFormatContext* ctx() const { return ctx_; }
  // Index of the best stream of a type, or -1.
  int BestStream(AVMediaType type) const;

 private:
  AVFormatContext* ctx_ = nullptr;
};

class MediaOutput {
 public:
  MediaOutput() = default;
  ~MediaOutput();  // a file not Commit()ted is removed
  MediaOutput(const MediaOutput&) = delete;
  MediaOutput& operator=(const MediaOutput&) = delete;

  // Prepares the muxer; streams are added by the caller, then Begin().
  // `rules` say what the output must not be (the job's inputs) and whether
  // an existing file may be replaced. 0 or KUVO_CONVERT_ERR_NO_MEMORY.
  int Prepare(const std::string& path, JobControl* control, const OutputOptions& rules);
  AVFormatContext* ctx() const { return ctx_; }
  AVStream* AddStream();
  // Creates the temporary file and writes the header: 0,
  // KUVO_CONVERT_ERR_CREATE_OUTPUT (cannot create), KUVO_CONVERT_ERR_OUTPUT_EXISTS,
  // KUVO_CONVERT_ERR_OUTPUT_IS_INPUT or KUVO_CONVERT_ERR_WRITE.
  int Begin();
  // Interleaved write of a packet whose timestamps are in the output
  // stream's time base; 0 or KUVO_CONVERT_ERR_WRITE.
  int Write(AVPacket* packet);
  // Writes the index and closes the muxer; the file is complete under
  // writtenPath() but not yet under path(). 0 or KUVO_CONVERT_ERR_WRITE.
  int Finish();
  // Where the bytes are until Commit(), for a final touch by name (marking).
  const std::string& writtenPath() const { return safe_.temporaryPath(); }
  // Syncs and renames the finished file onto path(): 0, KUVO_CONVERT_ERR_WRITE
  // or KUVO_CONVERT_ERR_OUTPUT_EXISTS.
  int Commit();
  const std::string& path() const { return path_; }

 private:
  AVFormatContext* ctx_ = nullptr;
  AVIOContext* io_ = nullptr;
  int fd_ = -1;  // safe_'s descriptor, for the I/O callbacks
  SafeOutput safe_;
  OutputOptions rules_;
  std::string path_;
  bool finished_ = false;
};

// The output rules of a job: never one of `inputs`, and an existing file
// replaced unless the vector said "-n".
OutputOptions OutputRules(const JobOptions& options, std::vector<std::string> inputs);

// Where the input says its video ends, in microseconds of the file's
// clock (start time included): the stream's own duration, else the file's;
// INT64_MAX when it says nothing.
int64_t StatedVideoEndUs(const AVFormatContext* file, const AVStream* video);

// True when the video, read to its end, stopped well before where the job's
// range or the file's stated length says it should (a cut file whose index
// still promises more). `reachedUs` is the end of the last frame read, in
// the file's clock. Prints the diagnostic.
bool EndedEarly(const AVFormatContext* file, const AVStream* video, const JobOptions& options, int64_t reachedUs);

// Turns an FFmpeg error into a message for the diagnostics.
std::string AvErrorText(int error);

}  // namespace kuvo::convert
