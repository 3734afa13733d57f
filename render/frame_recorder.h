#pragma once
// IFrameRecorder: what the renderer drives while it records the drawn view.
// The renderer defines it and knows no implementation: whoever creates the
// renderer hands it a factory that makes one recorder per recording.
//
// Threads: OpenRecording, StartSoundAt and CloseRecording run on the thread
// that starts and stops the recording; WantsFrame and PushFrame on the
// drawing thread. The renderer never calls two of them at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kuvo {

// What a recording did, for the end-of-recording line and the benchmark.
struct ScreenRecordStats {
  uint64_t nPushed = 0;    // pictures accepted by PushFrame
  uint64_t nEncoded = 0;   // pictures written to the file
  uint64_t nDropped = 0;   // dropped because the queue was full
  uint64_t nFailed = 0;    // conversion or encoding failed
  uint32_t nDurationMs = 0;
  float fFrameRate = 0;    // the recording's rate
};

class IFrameRecorder {
 public:
  virtual ~IFrameRecorder() = default;

  // 0, or the recorder's code of why `output` could not be started with the
  // sound of `source`.
  virtual int OpenRecording(const char* source, const char* output) = 0;
  // The source's sound starts at `ms`. 0 also when the source has no sound.
  virtual int StartSoundAt(uint32_t ms) = 0;
  // True when a picture drawn now is due at the recording's frame rate: the
  // renderer reads the picture back only then.
  virtual bool WantsFrame() = 0;
  // One drawn picture, 32-bit BGRA rows of width x 4 bytes; `bottomUp` when
  // the last row comes first (as OpenGL reads it back). Copied before the
  // call returns. 0, or nonzero when the picture was not taken.
  virtual int PushFrame(const uint8_t* bgra, int width, int height, bool bottomUp) = 0;
  // Finishes the file: 0 when it is complete, the recorder's failure code
  // otherwise.
  virtual int CloseRecording() = 0;
  virtual ScreenRecordStats Stats() const = 0;
  // Why the last OpenRecording or CloseRecording failed, in words (what the
  // system said about the output file: a read-only folder, a full disk).
  virtual const std::string& Problem() const = 0;
};

// Makes the recorder of one recording; null when none can be had.
using FrameRecorderFactory = std::function<std::unique_ptr<IFrameRecorder>()>;

}  // namespace kuvo
