#pragma once
// ScreenRecordEncoder: turns the pictures the renderer draws into an MP4
// file. Each pushed picture (32-bit BGRA, rows turned top first as they are
// copied) is queued, converted
// to I420 at 1920 x 960 by libconvert's rescale_csconvert, encoded to H.264
// and written as the video track; the source's sound is copied sample by
// sample, without re-encoding, from the position recording started at.
//
// The queue holds about one second of pictures: when the encoder falls
// behind, the oldest waiting picture is dropped and counted, so memory stays
// bounded. At the stop the pictures still waiting are encoded (a second at
// most), so the file runs up to the moment the user stopped it. The file is written under a private temporary name beside the
// output and renamed into place only when complete.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mp4/mp4_reader.h"
#include "mp4/mp4_results.h"
#include "platform/shared_library.h"
#include "record/h264_encoder.h"
#include "record/record_results.h"
#include "render/frame_recorder.h"

namespace kuvo {

class BufferedFileOutput;
class Mp4SideFile;
class Mp4Writer;

class ScreenRecordEncoder final : public IFrameRecorder {
 public:
  static constexpr int kOutWidth = 1920;
  static constexpr int kOutHeight = 960;

  // Takes the conversion library its owner loaded and resolves
  // rescale_csconvert in it.
  explicit ScreenRecordEncoder(SharedLibrary converter);
  // Loads exactly `converterPath` (tests and benchmarks point it at the
  // library they built).
  explicit ScreenRecordEncoder(const std::string& converterPath);
  ~ScreenRecordEncoder() override;
  ScreenRecordEncoder(const ScreenRecordEncoder&) = delete;
  ScreenRecordEncoder& operator=(const ScreenRecordEncoder&) = delete;

  // 0; kRecordNoPath; kRecordSourceUnreadable; kRecordNoVideoTrack; an
  // Mp4Result of the reader or writer; kRecordOutOfMemory,
  // kRecordEncoderFailed or kRecordThreadFailed from the encoder set-up;
  // kRecordNoConverter.
  int OpenRecording(const char* source, const char* output) override;
  bool HasAudio() const { return m_bAudio; }
  // Moves the source's sound to `ms`; the sample it lands on becomes time 0.
  int SeekAudio(uint32_t ms);
  // SeekAudio when the source has sound.
  int StartSoundAt(uint32_t ms) override { return m_bAudio ? SeekAudio(ms) : 0; }

  bool WantsFrame() override;
  // 0; -1 null argument or stopping; -2 out of memory.
  int PushFrame(const uint8_t* pixels, int width, int height, bool bottomUp) override;
  // Encodes what still waits, stops the encoder thread, finishes and
  // commits the file. 0 when the file
  // is complete; kRecordNothingRecorded or a write failure otherwise (no
  // file is left then).
  int CloseRecording() override;

  float FrameRate() const { return m_params.fFrameRate; }
  ScreenRecordStats Stats() const override;
  const std::string& OutputPath() const { return m_outputPath; }
  // Why the last OpenRecording or CloseRecording failed: what the system
  // said about the output file, or what the result code means.
  const std::string& Problem() const override { return m_problem; }

 private:
  struct FrameRecord {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    int format = 2;  // BGRA, top row first
    int64_t tick = 0;
  };
  using Rescale = int32_t (*)(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);

  int OpenSource(const char* source);
  int SetUpEncoder();
  void EncoderThread();
  void EncodeOne(FrameRecord& frame);
  void WriteVideoSample(const EncodedFrame& frame);
  void InterleaveAudio(uint32_t videoMs);
  void ReleaseAll();

  SharedLibrary m_library;
  Rescale m_rescale = nullptr;

  MP4Spliter m_reader;
  uint32_t m_sourceVideo = 0;
  uint32_t m_sourceAudio = 0;
  bool m_bAudio = false;
  bool m_bAudioEnded = false;
  Mp4VideoDescription m_videoDescription;
  Mp4AudioDescription m_audioDescription;
  std::vector<uint8_t> m_audioBuffer;
  bool m_bAudioPending = false;
  Mp4SampleRecord m_audioRecord;
  uint32_t m_audioOffsetMs = 0;
  uint32_t m_audioEndLimit = 0xFFFFFFFF;

  std::unique_ptr<BufferedFileOutput> m_output;
  std::unique_ptr<Mp4SideFile> m_side;
  std::unique_ptr<Mp4Writer> m_writer;
  std::string m_outputPath;
  std::string m_problem;
  void NoteProblem(int rc);
  int GiveUp(int rc);  // NoteProblem, ReleaseAll, rc
  uint32_t m_outVideo = 0;
  uint32_t m_outAudio = 0;
  bool m_bConfigSet = false;

  EncoderParams m_params;
  H264Encoder* m_encoder = nullptr;
  std::vector<uint8_t> m_i420;
  int64_t m_firstFrameMs = -1;
  uint64_t m_inputCount = 0;
  int64_t m_lastVideoMs = 0;
  int64_t m_lastSlot = -1;  // slot of the last written picture on the rate's grid

  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<std::unique_ptr<FrameRecord>> m_queue;
  std::vector<std::unique_ptr<FrameRecord>> m_spare;  // recycled picture buffers
  size_t m_capacity = 30;
  bool m_stop = false;
  std::thread m_thread;
  ScreenRecordStats m_stats;
  int64_t m_nextDueMs = -1;
  bool m_open = false;
};

// Milliseconds of a steady clock, the capture time of pushed pictures.
int64_t RecordTickMs();

}  // namespace kuvo
