#pragma once
// MP4Spliter: the sample reader of MP4 files, over libavformat, so that it
// reads what cameras and other programs write (fragmented files, 64-bit
// sizes, edit lists, "moov" at either end). Tracks are named by their track
// id; each track keeps its own read position. Results are Mp4Result codes.
#include <cstdint>
#include <memory>
#include <vector>

#include "mp4/mp4_results.h"

namespace kuvo {

struct Mp4TrackInfo {
  uint32_t nTrackId = 0;
  uint32_t dwHandler = 0;  // 'vide', 'soun', 'text', or 0 for anything else
};

class MP4Spliter {
 public:
  MP4Spliter();
  ~MP4Spliter();
  MP4Spliter(const MP4Spliter&) = delete;
  MP4Spliter& operator=(const MP4Spliter&) = delete;

  // 0, kMp4BadArgument (no path), kMp4ReadFailed (not an MP4 file that opens).
  int Open(const char* path);
  void Close();

  int GetTrackList(std::vector<Mp4TrackInfo>* tracks) const;
  // 32-byte video description; the frame rate is the track's average.
  int GetVideoDescription(uint32_t track, Mp4VideoDescription* out) const;
  // 36-byte sound description; kMp4BadArgument for a codec the writer cannot
  // carry (AAC and MP3 only).
  int GetAudioDescription(uint32_t track, Mp4AudioDescription* out) const;
  // Property 100: the decoder configuration (AudioSpecificConfig of AAC,
  // avcC of H.264). The bytes stay valid while the reader is open.
  int GetDecoderConfig(uint32_t track, const uint8_t** data, uint32_t* size) const;

  // The next sample of a track: 0; kMp4BufferTooSmall with the needed length
  // in record->nLength (the sample stays next); kMp4EndOfTrack after the last.
  int ReadSample(uint32_t track, uint8_t* buffer, uint32_t size, Mp4SampleRecord* record);
  // Moves the track to the sample at or before `ms` and gives that sample's
  // time in *landedMs; it is the next sample read.
  int Seek(uint32_t track, uint32_t ms, uint32_t* landedMs);

  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace kuvo
