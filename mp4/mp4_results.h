#pragma once
// Result codes of the MP4 reader and writer: 0 success, small positive
// numbers for failures.
#include <cstdint>

namespace kuvo {

enum Mp4Result : int32_t {
  kMp4Ok = 0,
  kMp4BadArgument = 2,
  kMp4OutOfMemory = 4,
  kMp4BufferTooSmall = 10,  // reader: the record's length says how much is needed
  kMp4SeekFailed = 0x1005,
  kMp4ReadFailed = 0x1006,
  kMp4WriteFailed = 0x1007,
  kMp4EndOfTrack = 0x81002,  // reader: after the last sample of a track
};

// Plain words for a code, for messages and the command line.
const char* DescribeMp4Result(int32_t code);

// The 28-byte record that goes with every sample read or written. Times in
// milliseconds; a duration of 0 lets the writer derive it from the next sample.
struct Mp4SampleRecord {
  uint32_t nLength = 0;
  uint32_t nDecodeTime = 0;
  uint32_t nCompositionTime = 0;
  uint32_t nDuration = 0;
  uint32_t nReserved0 = 0;
  uint32_t nSync = 0;
  uint32_t nReserved1 = 0;
};
static_assert(sizeof(Mp4SampleRecord) == 28);

// The 32-byte description of a video track.
struct Mp4VideoDescription {
  uint32_t dwCodec = 0;  // FourCC; "264 " is H.264 as the writer takes it
  int32_t nProfile = -1;
  uint32_t nWidth = 0;
  uint32_t nHeight = 0;
  float fFrameRate = 0;
  uint32_t nBitRate = 0;
  uint32_t nReserved[2] = {};
};
static_assert(sizeof(Mp4VideoDescription) == 32);

// The 36-byte description of a sound track.
struct Mp4AudioDescription {
  uint32_t dwCodec = 0;  // FourCC of the sample entry, e.g. "mp4a"
  uint32_t nSampleRate = 0;
  uint16_t nChannels = 0;
  uint16_t nBitsPerSample = 0;
  uint32_t nMaxSampleSize = 0;
  uint32_t nBitRate = 0;
  uint32_t nFrameSamples = 0;  // samples per coded frame (1024 for AAC), 0 unknown
  uint32_t nObjectType = 0;    // MPEG-4 object type of the decoder configuration (0x40 AAC)
  uint32_t nReserved[2] = {};
};
static_assert(sizeof(Mp4AudioDescription) == 36);

constexpr uint32_t kHandlerVideo = 0x76696465;  // 'vide'
constexpr uint32_t kHandlerSound = 0x736F756E;  // 'soun'
constexpr uint32_t kHandlerText = 0x74657874;   // 'text'
constexpr uint32_t kCodecH264 = 0x32363420;     // "264 "

}  // namespace kuvo
