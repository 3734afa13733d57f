/*
 * Records what the player draws as an H.264 MP4, with the played file's first readable sound track
 * copied alongside. OpenRecording creates the output, side file and writer, takes the track
 * descriptions from the source, opens the encoder and then starts one encoder thread. PushFrame
 * copies four-byte pixels into a queue bounded by count and by bytes, and the thread drains that
 * queue through rescale_csconvert and the encoder. Each encoded picture is placed on a frame-rate
 * time grid, with sound samples interleaved up to its time. CloseRecording stops the thread,
 * flushes the encoder, finishes the file and commits it; every path ends in ReleaseAll.
 */
#include "record/screen_record_encoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <ctime>
#include <system_error>
#include <utility>

#include "mp4/mp4_output.h"
#include "mp4/mp4_writer.h"

namespace kuvo {

namespace {

constexpr uint32_t kDefaultAudioBuffer = 8192;
// A bound on the bytes of pictures waiting in the queue; PushFrame turns it into a picture count
// for the current picture size.
constexpr size_t kQueueBudgetBytes = size_t{32} << 20;
constexpr char kVideoHandlerName[] = "Core Media";
constexpr char kSoundHandlerName[] = "SoundHandler";

// The parameter sets at the head of an encoded key picture: the first
// sequence parameter set, the picture parameter sets after it, up to the
// first unit of another type. Gives the byte range they span (start codes
// included), or an empty range.
std::pair<size_t, size_t> ParameterSetRange(const uint8_t* data, size_t size) {
  // Finds three-byte start codes 00 00 01, treating a preceding zero as part of a four-byte code.
  // The unit type is the low five bits of the byte after the code. The range runs from the first
  // type-7 unit to the start of the first later unit of another type, and it needs at least one
  // type-8 unit in between; otherwise it is empty.
  size_t begin = SIZE_MAX;
  bool sawPps = false;
  for (size_t i = 0; i + 3 < size; ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
    const size_t codeStart = i > 0 && data[i - 1] == 0 ? i - 1 : i;
    const int type = data[i + 3] & 0x1F;
    if (begin == SIZE_MAX) {
      if (type == 7) begin = codeStart;
    } else if (type == 8) {
      sawPps = true;
    } else if (type != 7) {
      return sawPps ? std::make_pair(begin, codeStart) : std::make_pair(size_t{0}, size_t{0});
    }
    // Steps past the start code; the loop's ++i then lands on the header byte.
    i += 2;
  }
  return {0, 0};
}

}  // namespace

// A steady clock, so schedules and capture times do not jump when the wall clock is changed.
int64_t RecordTickMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ScreenRecordEncoder::ScreenRecordEncoder(SharedLibrary converter) : m_library(std::move(converter)) {
  if (m_library.loaded()) {
    // m_rescale is set only here; OpenRecording refuses to start without it.
    m_rescale = reinterpret_cast<Rescale>(m_library.Symbol("rescale_csconvert"));
  }
}

ScreenRecordEncoder::ScreenRecordEncoder(const std::string& converterPath)
    : ScreenRecordEncoder([&] {
        SharedLibrary library;
        library.LoadPath(converterPath);
        return library;
      }()) {}

ScreenRecordEncoder::~ScreenRecordEncoder() {
  // Closing first writes out what was recorded; ReleaseAll then frees whatever a failed open left
  // behind.
  if (m_open) CloseRecording();
  ReleaseAll();
}

// Takes the first picture track and the first sound track the reader can describe. The sound track
// is added to the writer at once, so m_writer must already exist, which is why OpenRecording calls
// this after creating it.
int ScreenRecordEncoder::OpenSource(const char* source) {
  if (m_reader.Open(source) != kMp4Ok) return kRecordSourceUnreadable;
  std::vector<Mp4TrackInfo> tracks;
  if (const int rc = m_reader.GetTrackList(&tracks)) return rc;
  bool video = false;
  for (const Mp4TrackInfo& t : tracks) {
    if (t.dwHandler == kHandlerVideo && !video) {
      if (const int rc = m_reader.GetVideoDescription(t.nTrackId, &m_videoDescription)) return rc;
      m_sourceVideo = t.nTrackId;
      video = true;
    } else if (t.dwHandler == kHandlerSound && !m_bAudio) {
      // A sound the writer cannot carry is left out rather than failing
      // the recording.
      if (m_reader.GetAudioDescription(t.nTrackId, &m_audioDescription) != kMp4Ok) continue;
      m_sourceAudio = t.nTrackId;
      m_bAudio = true;
      // The buffer is at least kDefaultAudioBuffer bytes; InterleaveAudio grows it when a sample
      // turns out larger.
      m_audioBuffer.resize(std::max(m_audioDescription.nMaxSampleSize, kDefaultAudioBuffer));
      if (const int rc = m_writer->AddTrack(kHandlerSound, &m_audioDescription, sizeof m_audioDescription,
                                            &m_outAudio)) {
        return rc;
      }
    }
  }
  return video ? static_cast<int>(kMp4Ok) : static_cast<int>(kRecordNoVideoTrack);
}

int ScreenRecordEncoder::OpenRecording(const char* source, const char* output) {
  // An open while a recording runs returns the same code as a missing path.
  if (!source || !*source || !output || !*output || m_open) return kRecordNoPath;
  m_problem.clear();
  if (!m_rescale) {
    std::printf("screen record: %s\n", m_library.loaded() ? "libconvert.so lacks rescale_csconvert"
                                                         : m_library.error().c_str());
    return kRecordNoConverter;
  }
  m_outputPath = output;
  m_firstFrameMs = -1;
  m_output = std::make_unique<BufferedFileOutput>();
  if (const int rc = m_output->Open(m_outputPath)) return GiveUp(rc);
  m_side = std::make_unique<Mp4SideFile>();
  if (const int rc = m_side->Create(m_outputPath)) return GiveUp(rc);
  m_writer = std::make_unique<Mp4Writer>(m_output.get(), m_side.get());

  int rc = OpenSource(source);
  if (rc == kMp4Ok) {
    // The output picture track is the source description with its codec, size, rate and bit rate
    // replaced by the recording's.
    Mp4VideoDescription out = m_videoDescription;
    out.dwCodec = kCodecH264;
    out.nProfile = -1;
    out.nWidth = kOutWidth;
    out.nHeight = kOutHeight;
    out.fFrameRate = 30.0f;
    out.nBitRate = 0xA00000;
    rc = m_writer->AddTrack(kHandlerVideo, &out, sizeof out, &m_outVideo);
  }
  if (rc == kMp4Ok) rc = m_writer->SetHandlerName(m_outVideo, kVideoHandlerName, sizeof kVideoHandlerName - 1);
  if (rc == kMp4Ok) rc = m_writer->SetStartCodeForm(m_outVideo, 3);
  if (rc == kMp4Ok && m_bAudio) {
    const uint8_t* config = nullptr;
    uint32_t size = 0;
    rc = m_reader.GetDecoderConfig(m_sourceAudio, &config, &size);
    if (rc == kMp4Ok) rc = m_writer->SetDecoderConfig(m_outAudio, config, size);
    if (rc == kMp4Ok) rc = m_writer->SetHandlerName(m_outAudio, kSoundHandlerName, sizeof kSoundHandlerName - 1);
  }
  if (rc == kMp4Ok) rc = m_writer->SetMoovPlacement(0);
  if (rc == kMp4Ok) {
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr) + 2082844800u);  // seconds since 1904
    m_writer->SetTimes(now, now);
    m_writer->SetMajorBrand(0x69736F6D);  // 'isom': what players expect of an MP4
    rc = SetUpEncoder();
  }
  // Every failure above goes through GiveUp, which notes the reason and discards the partly
  // created output.
  if (rc != kMp4Ok) return GiveUp(rc);
  m_stop = false;
  m_stats = ScreenRecordStats{};
  m_stats.fFrameRate = m_params.fFrameRate;
  m_nextDueMs = -1;
  // The thread starts only after the encoder is set up; a failed start surfaces as system_error.
  try {
    m_thread = std::thread(&ScreenRecordEncoder::EncoderThread, this);
  } catch (const std::system_error&) {
    return GiveUp(kRecordThreadFailed);
  }
  // m_open is set only once the thread runs, so PushFrame refuses pictures until then.
  m_open = true;
  return kMp4Ok;
}

int ScreenRecordEncoder::SetUpEncoder() {
  const float source = m_videoDescription.fFrameRate;
  m_params = EncoderParams{};
  // A source at 20 fps or more is recorded at half its rate (60 gives 30, 25 gives 12.5), a slower
  // one at its own rate, and an unknown rate at 30.
  m_params.fFrameRate = source >= 20.0f ? source / 2 : source <= 0.0f ? 30.0f : source;
  m_params.nKeyInterval = 30;
  m_params.nBitRate = 0xA00000;
  // About one second of pictures may wait for the encoder (fewer for a
  // large window: see kQueueBudgetBytes).
  m_capacity = static_cast<size_t>(std::max(2.0f, std::ceil(m_params.fFrameRate)));
  EncoderInput input;
  input.nWidth = kOutWidth;
  input.nHeight = kOutHeight;
  input.params = m_params;
  try {
    // One conversion buffer, reused for every picture on the encoder thread.
    m_i420.assign(EncoderFrameSize(kOutWidth, kOutHeight), 0);
  } catch (const std::bad_alloc&) {
    return kRecordOutOfMemory;
  }
  if (OpenEncoder(input, &m_encoder) != 0 || !m_encoder) return kRecordEncoderFailed;
  return kMp4Ok;
}

int ScreenRecordEncoder::SeekAudio(uint32_t ms) {
  if (!m_bAudio) return kMp4BadArgument;
  uint32_t landed = 0;
  if (const int rc = m_reader.Seek(m_sourceAudio, ms, &landed)) return rc;
  // Later sound sample times are made relative to the point the reader landed on, and any held
  // sample is dropped.
  m_audioOffsetMs = landed;
  m_bAudioPending = false;
  m_bAudioEnded = false;
  return kMp4Ok;
}

bool ScreenRecordEncoder::WantsFrame() {
  const int64_t now = RecordTickMs();
  const double interval = 1000.0 / m_params.fFrameRate;
  std::lock_guard lock(m_lock);
  // While nothing has been pushed yet, every picture is wanted.
  if (m_nextDueMs < 0) return true;
  // Half an interval of slack: a picture drawn a little early still counts.
  return now >= m_nextDueMs - static_cast<int64_t>(interval / 2);
}

int ScreenRecordEncoder::PushFrame(const uint8_t* pixels, int width, int height, bool bottomUp) {
  if (!pixels || width <= 0 || height <= 0) return -1;
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  const int64_t now = RecordTickMs();
  std::unique_ptr<FrameRecord> frame;
  {
    std::lock_guard lock(m_lock);
    if (m_stop || !m_open) return -1;
    // Reuses a buffer left by an encoded or dropped picture, which avoids a fresh width x height x
    // 4 allocation for each picture.
    if (!m_spare.empty()) {
      frame = std::move(m_spare.back());
      m_spare.pop_back();
    }
  }
  // Allocation and copying happen outside the lock, so the encoder thread is not held up.
  try {
    if (!frame) frame = std::make_unique<FrameRecord>();
    frame->pixels.resize(bytes);
  } catch (const std::bad_alloc&) {
    return -2;
  }
  if (bottomUp) {
    // Turned while copied: the converter takes the top row first.
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
      std::memcpy(frame->pixels.data() + row * static_cast<size_t>(y),
                  pixels + row * static_cast<size_t>(height - 1 - y), row);
    }
  } else {
    std::memcpy(frame->pixels.data(), pixels, bytes);
  }
  frame->width = width;
  frame->height = height;
  frame->format = 2;
  frame->tick = now;
  {
    std::lock_guard lock(m_lock);
    // A full-screen window's pictures are large: the waiting ones are bounded
    // in bytes too, so a lagging encoder cannot take hundreds of megabytes.
    const size_t capacity = std::min(m_capacity, std::max<size_t>(2, kQueueBudgetBytes / bytes));
    while (m_queue.size() >= capacity) {
      // The encoder is behind: the oldest waiting picture makes room.
      std::unique_ptr<FrameRecord> oldest = std::move(m_queue.front());
      m_queue.pop_front();
      // At most two spare buffers are kept; any others are freed here.
      if (m_spare.size() < 2) m_spare.push_back(std::move(oldest));
      ++m_stats.nDropped;
    }
    m_queue.push_back(std::move(frame));
    ++m_stats.nPushed;
    const double interval = 1000.0 / m_params.fFrameRate;
    // The next picture is due one interval on; after a stall the schedule
    // restarts from now instead of asking for a burst.
    const int64_t next = m_nextDueMs < 0 ? now : m_nextDueMs + static_cast<int64_t>(std::lround(interval));
    // At 30 fps, with a picture due at 1000 and pushed at 1010, the next is due at 1033. A push at
    // 1200 after a stall instead gives max(1033, 1216) = 1216.
    m_nextDueMs = std::max<int64_t>(next, now + static_cast<int64_t>(interval / 2));
  }
  m_wake.notify_one();
  return 0;
}

// EncodeOne, and through it the encoder and the writer, runs on this thread until CloseRecording
// joins it. The loop returns only when stop is set and the queue is empty.
void ScreenRecordEncoder::EncoderThread() {
  for (;;) {
    std::unique_ptr<FrameRecord> frame;
    {
      std::unique_lock lock(m_lock);
      m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
      // At the stop the waiting pictures are still encoded.
      if (m_queue.empty()) return;
      frame = std::move(m_queue.front());
      m_queue.pop_front();
    }
    EncodeOne(*frame);
    std::lock_guard lock(m_lock);
    if (m_spare.size() < 2) m_spare.push_back(std::move(frame));
  }
}

void ScreenRecordEncoder::EncodeOne(FrameRecord& frame) {
  // A failed conversion skips the picture without advancing m_inputCount, so the key-picture
  // spacing is kept.
  const int32_t converted = m_rescale(frame.pixels.data(), m_i420.data(), frame.width, frame.height, frame.format,
                                      kOutWidth, kOutHeight, 0);
  if (converted != 0) {
    std::lock_guard lock(m_lock);
    ++m_stats.nFailed;
    return;
  }
  EncoderPicture picture;
  // The first picture given to the encoder is asked to be a key picture, and after it every
  // nKeyInterval-th picture.
  picture.nType = m_inputCount % m_params.nKeyInterval == 0 ? kPictureKey : kPictureNonKey;
  const size_t luma = static_cast<size_t>(kOutWidth) * kOutHeight;
  picture.planes[0] = m_i420.data();
  // I420 layout: the full-size Y plane, then the U and V planes, each a quarter of its size.
  picture.planes[1] = m_i420.data() + luma;
  picture.planes[2] = m_i420.data() + luma + luma / 4;
  picture.nTimeMs = frame.tick;
  ++m_inputCount;
  EncodedFrame encoded;
  if (EncodeFrame(m_encoder, picture, &encoded) != 0) {
    std::lock_guard lock(m_lock);
    ++m_stats.nFailed;
    return;
  }
  // An empty result means the encoder held the picture back; it comes out of a later call or out
  // of the flush in CloseRecording.
  if (!encoded.nal.empty()) WriteVideoSample(encoded);
}

void ScreenRecordEncoder::WriteVideoSample(const EncodedFrame& frame) {
  if (m_firstFrameMs < 0) m_firstFrameMs = frame.nTimeMs;
  // Capture times sit on the recording rate's grid, one picture per slot:
  // players that resample to a constant rate see no two pictures at once,
  // and a late picture still lands where it was captured.
  const double interval = 1000.0 / m_params.fFrameRate;
  // At 15 fps (66.7 ms), a picture 140 ms after the first goes to slot 2, time 133. If the
  // previous picture already took slot 2, this one moves to slot 3, time 200.
  int64_t slot = std::llround(static_cast<double>(std::max<int64_t>(0, frame.nTimeMs - m_firstFrameMs)) / interval);
  if (m_lastSlot >= 0 && slot <= m_lastSlot) slot = m_lastSlot + 1;
  m_lastSlot = slot;
  const int64_t t64 = std::llround(static_cast<double>(slot) * interval);
  const uint32_t t = static_cast<uint32_t>(std::min<int64_t>(t64, UINT32_MAX));
  // Sound samples that end by this time are written before the picture.
  InterleaveAudio(t);

  const uint8_t* data = frame.nal.data();
  size_t size = frame.nal.size();
  std::vector<uint8_t> rest;
  const auto [begin, end] = ParameterSetRange(data, size);
  // The first parameter sets found become the track's decoder configuration. They are cut out of
  // each sample that carries them, unless that would leave four bytes or fewer, in which case the
  // sample keeps them.
  if (end > begin) {
    if (!m_bConfigSet) {
      m_writer->SetDecoderConfig(m_outVideo, data + begin, end - begin);
      m_bConfigSet = true;
    }
    rest.assign(data, data + begin);
    rest.insert(rest.end(), data + end, data + size);
    if (rest.size() > 4) {
      data = rest.data();
      size = rest.size();
    }
  }
  Mp4SampleRecord record;
  record.nLength = static_cast<uint32_t>(size);
  record.nDecodeTime = t;
  record.nCompositionTime = t;
  record.nSync = frame.bKey ? 1 : 0;
  // Write errors show at the end: the writer keeps its first failure.
  if (m_writer->WriteSample(m_outVideo, data, record) == kMp4Ok) {
    std::lock_guard lock(m_lock);
    ++m_stats.nEncoded;
    m_lastVideoMs = t;
  }
}

void ScreenRecordEncoder::InterleaveAudio(uint32_t videoMs) {
  while (m_bAudio && !m_bAudioEnded) {
    if (m_bAudioPending) {
      // A held sample waits until the picture time reaches its end, which is its decode time plus
      // its duration (at least 1 ms). For example, a sample at 960 lasting 21 ms is written once a
      // picture reaches 981.
      if (videoMs < m_audioRecord.nDecodeTime + std::max<uint32_t>(m_audioRecord.nDuration, 1)) return;
      m_writer->WriteSample(m_outAudio, m_audioBuffer.data(), m_audioRecord);
      m_bAudioPending = false;
    }
    Mp4SampleRecord record;
    int rc = m_reader.ReadSample(m_sourceAudio, m_audioBuffer.data(), static_cast<uint32_t>(m_audioBuffer.size()),
                                 &record);
    // Grows the buffer to the length the reader reported and reads again; an allocation failure
    // ends the sound.
    if (rc == kMp4BufferTooSmall) {
      try {
        m_audioBuffer.resize(record.nLength);
      } catch (const std::bad_alloc&) {
        m_bAudioEnded = true;
        return;
      }
      rc = m_reader.ReadSample(m_sourceAudio, m_audioBuffer.data(), static_cast<uint32_t>(m_audioBuffer.size()),
                               &record);
    }
    if (rc != kMp4Ok) {
      m_bAudioEnded = true;
      return;
    }
    const uint32_t offset = m_audioOffsetMs;
    // Times become relative to the last seek; samples from before it are clamped to 0.
    record.nDecodeTime = record.nDecodeTime > offset ? record.nDecodeTime - offset : 0;
    record.nCompositionTime = record.nCompositionTime > offset ? record.nCompositionTime - offset : 0;
    // Beyond the end limit the sound stops; CloseRecording lowers the limit to the last picture's
    // time.
    if (record.nDecodeTime > m_audioEndLimit) {
      m_bAudioEnded = true;
      return;
    }
    m_audioRecord = record;
    m_bAudioPending = true;
  }
}

int ScreenRecordEncoder::CloseRecording() {
  if (!m_open) return kRecordNothingRecorded;
  {
    std::lock_guard lock(m_lock);
    m_stop = true;
  }
  m_wake.notify_all();
  // The thread encodes everything still queued before it returns; only after the join may this
  // thread use the encoder and the writer.
  if (m_thread.joinable()) m_thread.join();
  {
    std::lock_guard lock(m_lock);
    m_queue.clear();
    m_spare.clear();
  }
  // Pictures the encoder already holds are finished and written.
  EncodedFrame encoded;
  while (m_encoder && FlushEncoder(m_encoder, &encoded) == 0 && !encoded.nal.empty()) WriteVideoSample(encoded);
  // The sound runs as far as the pictures do.
  m_audioEndLimit = static_cast<uint32_t>(m_lastVideoMs);
  // One past the last picture lets samples that end by then be written, and the next sample read
  // past the limit ends the sound.
  InterleaveAudio(static_cast<uint32_t>(m_lastVideoMs) + 1);
  // A held sample that starts by the last picture's time is written even though it ends after it.
  if (m_bAudioPending && m_audioRecord.nDecodeTime <= m_audioEndLimit) {
    m_writer->WriteSample(m_outAudio, m_audioBuffer.data(), m_audioRecord);
  }
  m_bAudioPending = false;

  // Without an encoded picture nothing is finished or committed, and ReleaseAll discards the
  // output.
  int rc = m_stats.nEncoded > 0 ? static_cast<int>(kMp4Ok) : static_cast<int>(kRecordNothingRecorded);
  if (rc == kMp4Ok) rc = m_writer->Finish();
  // Only a finished file is committed; on failure the output is left for ReleaseAll's Discard.
  if (rc == kMp4Ok) rc = m_output->Commit();
  m_stats.nDurationMs = static_cast<uint32_t>(m_lastVideoMs);
  std::printf("screen record: %llu frames written, %llu dropped (encoder behind)%s\n",
              static_cast<unsigned long long>(m_stats.nEncoded), static_cast<unsigned long long>(m_stats.nDropped),
              rc == kMp4Ok ? "" : ", file not kept");
  std::fflush(stdout);
  if (rc != kMp4Ok) NoteProblem(rc);
  ReleaseAll();
  return rc;
}

void ScreenRecordEncoder::NoteProblem(int rc) {
  // The output's own description of its failure takes precedence over the code's generic text.
  m_problem = m_output && !m_output->Problem().empty() ? m_output->Problem() : DescribeRecordResult(rc);
}

int ScreenRecordEncoder::GiveUp(int rc) {
  NoteProblem(rc);
  ReleaseAll();
  return rc;
}

ScreenRecordStats ScreenRecordEncoder::Stats() const {
  // Stats is const but the mutex is not mutable, so the cast lets it lock.
  std::lock_guard lock(const_cast<std::mutex&>(m_lock));
  return m_stats;
}

void ScreenRecordEncoder::ReleaseAll() {
  // GiveUp also reaches this during an open, when there may be no thread, encoder or output yet,
  // so each step checks for or tolerates an empty member.
  m_open = false;
  if (m_thread.joinable()) {
    {
      std::lock_guard lock(m_lock);
      m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  m_queue.clear();
  m_spare.clear();
  m_writer.reset();
  m_side.reset();
  if (m_output) m_output->Discard();
  m_output.reset();
  m_reader.Close();
  if (m_encoder) CloseEncoder(m_encoder);
  m_encoder = nullptr;
  m_i420.clear();
  m_i420.shrink_to_fit();
  m_bAudio = false;
  m_bAudioPending = false;
  m_bConfigSet = false;
  m_inputCount = 0;
  m_lastVideoMs = 0;
  m_lastSlot = -1;
  // Resets per-recording state, so the next recording starts at slot 0 with a key picture and a
  // fresh decoder configuration.
  m_audioEndLimit = 0xFFFFFFFF;
}

}  // namespace kuvo
