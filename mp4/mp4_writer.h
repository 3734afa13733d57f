#pragma once
// The MP4 writer of screen recordings (ISO/IEC 14496-12 with the AVC file
// format of 14496-15). Layout: a 24-byte "ftyp", an 8-byte "free" and the
// "mdat" header at offsets 0, 24 and 32; the samples from offset 40; "moov"
// after the media data. The media-data size is patched at the end: the 32-bit
// size at offset 32, or, above 4 GiB, the "free" box becomes the head of a
// 16-byte "mdat" header with a 64-bit size.
//
// Samples are kept in memory blocks of sample tables that spill into the
// side file when full. All operations return Mp4Result codes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mp4/mp4_results.h"

namespace kuvo {

class Mp4Output;
class Mp4SideFile;

class Mp4Writer {
 public:
  // `output` and `side` stay owned by the caller and must outlive the writer.
  // `side` may be null: the tables then stay in memory.
  Mp4Writer(Mp4Output* output, Mp4SideFile* side);
  ~Mp4Writer();
  Mp4Writer(const Mp4Writer&) = delete;
  Mp4Writer& operator=(const Mp4Writer&) = delete;

  // Track ids are 1, 2, ... in creation order. A handler other than 'vide',
  // 'soun' or 'text' gives result 1; a description of the wrong size 2.
  int AddTrack(uint32_t handler, const void* description, size_t size, uint32_t* trackId);

  // The properties, by number:
  int SetDecoderConfig(uint32_t track, const uint8_t* data, size_t size);   // 100
  void SetTimes(uint32_t creation, uint32_t modification);                  // 101
  int SetStartCodeForm(uint32_t track, uint32_t form);                      // 109: 3 or 2
  int SetSamplesPerChunk(uint32_t track, uint32_t count);                   // 202
  int SetMoovPlacement(uint32_t value);                                     // 203: 0 = after the data
  void SetMajorBrand(uint32_t brand);                                       // 204
  int SetRotation(uint32_t track, uint32_t degrees);                        // 406
  int SetHandlerName(uint32_t track, const char* text, size_t size);        // 431
  void SetUserData(const uint8_t* data, size_t size);                       // 432
  // The numbered form of the above, for callers that hold a property table.
  int SetProperty(uint32_t id, uint32_t track, const void* value, size_t size);

  int WriteSample(uint32_t track, const uint8_t* data, const Mp4SampleRecord& record);
  // Writes what is held and "moov", patches the media-data size.
  int Finish();

  uint32_t TrackCount() const;
  // Samples written to a track so far (gathered units count once).
  uint32_t SampleCount(uint32_t track) const;

  struct Track;

 private:
  Track* Find(uint32_t track) const;
  int WriteHeader();
  int AppendData(const uint8_t* data, size_t size, uint64_t* offset);
  int WriteDirect(Track& track, const uint8_t* data, size_t size, const Mp4SampleRecord& record);
  int FlushSoundBuffer(Track& track);
  int FlushHeldSample(Track& track);
  int CloseChunk(Track& track);
  int BuildMoov(std::vector<uint8_t>* moov);

  Mp4Output* m_output;
  Mp4SideFile* m_side;
  std::vector<std::unique_ptr<Track>> m_tracks;
  uint32_t m_majorBrand;
  uint32_t m_creation = 0;
  uint32_t m_modification = 0;
  std::vector<uint8_t> m_userData;
  bool m_headerWritten = false;
  bool m_finished = false;
  uint64_t m_dataEnd = 0;  // file position where the next sample lands
  int m_firstError = kMp4Ok;
};

// Turns Annex B start codes (00 00 01 or 00 00 00 01) in front of every NAL
// unit into four-byte big-endian lengths. Data that does not start with a
// start code is copied as it is.
std::vector<uint8_t> AnnexBToLengthPrefixed(const uint8_t* data, size_t size);

// Splits Annex B data into its NAL units (start codes removed).
std::vector<std::pair<const uint8_t*, size_t>> SplitNalUnits(const uint8_t* data, size_t size);

}  // namespace kuvo
