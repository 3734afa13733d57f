/*
 * Writes an MP4 file with the media data first and the "moov" box last. Tracks are added and set
 * up through AddTrack and the setters before the first sample. Writing that sample lays down a
 * 40-byte header: ftyp, an 8-byte free box, and an mdat header of size 0. WriteSample appends
 * video and text samples straight to the media data and gathers sound samples into chunks. Each
 * track's sample and chunk records go into TableSpool blocks, which spill to the side file. Finish
 * flushes what is pending, builds "moov" from those tables, appends it and patches the mdat size;
 * after that, no sample is accepted.
 */
#include "mp4/mp4_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include "mp4/box_builder.h"
#include "mp4/byte_order.h"
#include "mp4/mp4_output.h"

namespace kuvo {

namespace {

// Sound tracks with a sample rate count in that rate instead (Track::Timescale).
constexpr uint32_t kMovieTimescale = 100000;  // 1 ms = 100 ticks
// ftyp takes 24 bytes, free 8 and the mdat header 8, so media data begins at 40. Finish patches
// the mdat size at 32, or rewrites from 24 for a 64-bit size.
constexpr uint64_t kMediaDataStart = 40;
// A sound chunk is written out before its buffer would grow past 32 KiB.
constexpr size_t kSoundInterleave = 32 * 1024;
// No chunk of either kind reaches 400 ms of decode time past its first sample.
constexpr uint32_t kChunkSpanMs = 400;
// The last video sample's duration when neither its record nor an earlier gap gives one.
constexpr uint32_t kDefaultVideoFrameMs = 33;

// One sample of a track's table.
struct SampleEntry {
  // In bytes; it grows when units join a held video sample.
  uint32_t size;
  uint32_t decodeMs;
  uint32_t compositionMs;
  uint32_t durationMs;  // 0: derive from the next sample
  uint32_t sync;
};

// One chunk: the file offset of its first byte and its sample count, kept in the order written.
struct ChunkEntry {
  uint64_t offset;
  uint32_t samples;
  uint32_t reserved;
};

// Fixed-size records kept in one memory block; a full block goes to the
// side file, so a long recording does not hold its whole table in memory.
template <typename Entry>
class TableSpool {
 public:
  // The number of whole entries per block, at least 1: 16000 bytes of 20-byte SampleEntry give
  // 800, and 4000 bytes of 16-byte ChunkEntry give 250.
  explicit TableSpool(size_t blockBytes) : m_perBlock(std::max<size_t>(1, blockBytes / sizeof(Entry))) {}

  int Push(const Entry& e, Mp4SideFile* side) {
    // A full block is written out before the new entry goes in, so every spilled block holds
    // exactly m_perBlock entries. Without a side file nothing spills, and the block keeps growing
    // in memory.
    if (m_block.size() == m_perBlock && side) {
      uint64_t offset = 0;
      if (const int rc = side->Append(m_block.data(), m_block.size() * sizeof(Entry), &offset)) return rc;
      m_spilled.push_back(offset);
      m_block.clear();
    }
    m_block.push_back(e);
    ++m_count;
    return kMp4Ok;
  }

  // Visits every entry in order; stops at a read failure.
  int ForEach(const Mp4SideFile* side, const std::function<void(const Entry&)>& visit) const {
    // Spilled blocks are read back whole in spill order, followed by the in-memory block, so
    // entries come out in Push order.
    std::vector<Entry> buffer(m_perBlock);
    for (uint64_t offset : m_spilled) {
      if (!side || side->ReadAt(offset, buffer.data(), m_perBlock * sizeof(Entry)) != kMp4Ok) {
        return kMp4ReadFailed;
      }
      for (const Entry& e : buffer) visit(e);
    }
    for (const Entry& e : m_block) visit(e);
    return kMp4Ok;
  }

  uint64_t Count() const { return m_count; }

 private:
  size_t m_perBlock;
  std::vector<Entry> m_block;
  // The side-file offset of each spilled block.
  std::vector<uint64_t> m_spilled;
  // Counts spilled and in-memory entries alike.
  uint64_t m_count = 0;
};

bool IsKnownHandler(uint32_t handler) {
  return handler == kHandlerVideo || handler == kHandlerSound || handler == kHandlerText;
}

}  // namespace

struct Mp4Writer::Track {
  uint32_t handler = 0;
  uint32_t id = 0;
  uint32_t codec = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t rotation = 0;
  std::string handlerName;
  std::vector<uint8_t> decoderConfig;
  // 0 writes H.264 samples as given; 2 or 3 makes WriteSample convert Annex B samples to
  // length-prefixed units.
  uint32_t startCodeForm = 0;
  uint32_t samplesPerChunk = 0;
  Mp4AudioDescription sound;

  TableSpool<SampleEntry> samples{16000};
  TableSpool<ChunkEntry> chunks{4000};

  // The chunk being filled by direct writes.
  bool chunkOpen = false;
  uint64_t chunkOffset = 0;
  // The file offset just past the chunk's last byte. A sample extends the chunk only if it lands
  // exactly here.
  uint64_t chunkEnd = 0;
  uint32_t chunkSamples = 0;
  // The decode time of the chunk's first sample, used for the 400 ms span.
  uint32_t chunkFirstMs = 0;

  // The last video sample, held back so that units of the same composition
  // time written right after it join it.
  bool held = false;
  SampleEntry heldEntry{};

  // Sound samples waiting to be written as one chunk.
  std::vector<uint8_t> soundBuffer;
  // Records of the samples in soundBuffer, in order; they are not yet in samples.
  std::vector<SampleEntry> soundPending;

  // A sound track with a known rate counts in its own sample ticks, e.g. 44100 per second; every
  // other track uses 100000.
  uint32_t Timescale() const {
    return handler == kHandlerSound && sound.nSampleRate ? sound.nSampleRate : kMovieTimescale;
  }
};

Mp4Writer::Mp4Writer(Mp4Output* output, Mp4SideFile* side)
    : m_output(output), m_side(side), m_majorBrand(FourCC("3gp5")) {}

Mp4Writer::~Mp4Writer() = default;

// Track ids are the 1-based positions in m_tracks that AddTrack hands out, so 0 and ids past the
// end give null.
Mp4Writer::Track* Mp4Writer::Find(uint32_t track) const {
  if (track == 0 || track > m_tracks.size()) return nullptr;
  return m_tracks[track - 1].get();
}

uint32_t Mp4Writer::TrackCount() const { return static_cast<uint32_t>(m_tracks.size()); }

uint32_t Mp4Writer::SampleCount(uint32_t track) const {
  const Track* t = Find(track);
  if (!t) return 0;
  // Adds the samples still pending in the sound buffer and the held video sample to those already
  // in the table.
  return static_cast<uint32_t>(t->samples.Count() + t->soundPending.size() + (t->held ? 1 : 0));
}

int Mp4Writer::AddTrack(uint32_t handler, const void* description, size_t size, uint32_t* trackId) {
  if (!IsKnownHandler(handler)) return 1;
  // Refused once the header has been written, which happens on the first sample data or at Finish.
  if (!trackId || m_headerWritten) return kMp4BadArgument;
  std::unique_ptr<Track> track(new (std::nothrow) Track);
  if (!track) return kMp4OutOfMemory;
  track->handler = handler;
  if (handler == kHandlerVideo) {
    // Only the codec and the dimensions are kept from the video description.
    if (!description || size != sizeof(Mp4VideoDescription)) return kMp4BadArgument;
    Mp4VideoDescription d;
    std::memcpy(&d, description, sizeof d);
    track->codec = d.dwCodec;
    track->width = d.nWidth;
    track->height = d.nHeight;
    // Default chunk lengths are 15 samples for video, 20 for sound and 30 for text;
    // SetSamplesPerChunk overrides them.
    track->samplesPerChunk = 15;
  } else if (handler == kHandlerSound) {
    if (!description || size != sizeof(Mp4AudioDescription)) return kMp4BadArgument;
    std::memcpy(&track->sound, description, sizeof track->sound);
    // A zero sample rate is refused because the rate becomes the track's timescale.
    if (track->sound.nSampleRate == 0) return kMp4BadArgument;
    track->codec = track->sound.dwCodec;
    track->samplesPerChunk = 20;
  } else {
    track->samplesPerChunk = 30;
  }
  track->id = static_cast<uint32_t>(m_tracks.size() + 1);
  *trackId = track->id;
  m_tracks.push_back(std::move(track));
  return kMp4Ok;
}

int Mp4Writer::SetDecoderConfig(uint32_t track, const uint8_t* data, size_t size) {
  Track* t = Find(track);
  // A null pointer with a nonzero size is refused; null with size 0 empties the configuration.
  if (!t || (!data && size)) return kMp4BadArgument;
  t->decoderConfig.assign(data, data + size);
  return kMp4Ok;
}

void Mp4Writer::SetTimes(uint32_t creation, uint32_t modification) {
  m_creation = creation;
  m_modification = modification;
}

int Mp4Writer::SetStartCodeForm(uint32_t track, uint32_t form) {
  Track* t = Find(track);
  // 0 turns Annex B conversion off. WriteSample treats 2 and 3 alike.
  if (!t || (form != 0 && form != 2 && form != 3)) return kMp4BadArgument;
  t->startCodeForm = form;
  return kMp4Ok;
}

int Mp4Writer::SetSamplesPerChunk(uint32_t track, uint32_t count) {
  Track* t = Find(track);
  if (!t || count == 0) return kMp4BadArgument;
  t->samplesPerChunk = count;
  return kMp4Ok;
}

int Mp4Writer::SetMoovPlacement(uint32_t value) {
  // Only the layout with "moov" after the media data is written.
  return value == 0 ? kMp4Ok : kMp4BadArgument;
}

void Mp4Writer::SetMajorBrand(uint32_t brand) { m_majorBrand = brand; }

int Mp4Writer::SetRotation(uint32_t track, uint32_t degrees) {
  Track* t = Find(track);
  // Allowed only on video tracks, with 0, 90, 180 or 270 degrees.
  if (!t || t->handler != kHandlerVideo || degrees % 90 != 0 || degrees >= 360) return kMp4BadArgument;
  t->rotation = degrees;
  return kMp4Ok;
}

int Mp4Writer::SetHandlerName(uint32_t track, const char* text, size_t size) {
  Track* t = Find(track);
  if (!t || (!text && size)) return kMp4BadArgument;
  t->handlerName.assign(text, size);
  return kMp4Ok;
}

void Mp4Writer::SetUserData(const uint8_t* data, size_t size) {
  // The bytes become the udta body unchanged; null data removes the box.
  if (data) m_userData.assign(data, data + size);
  else m_userData.clear();
}

int Mp4Writer::SetProperty(uint32_t id, uint32_t track, const void* value, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(value);
  // word(i) copies the i-th four bytes in host byte order, and yields 0 when value is null or too
  // short.
  auto word = [&](size_t index) -> uint32_t {
    uint32_t v = 0;
    if (value && size >= (index + 1) * 4) std::memcpy(&v, bytes + index * 4, 4);
    return v;
  };
  // Ids 100 decoder config, 101 creation and modification times, 109 start-code form, 202 samples
  // per chunk, 203 moov placement, 204 major brand, 406 rotation, 431 handler name, 432 user data;
  // any other id is refused.
  switch (id) {
    case 100: return SetDecoderConfig(track, bytes, size);
    case 101:
      if (size < 8) return kMp4BadArgument;
      SetTimes(word(0), word(1));
      return kMp4Ok;
    case 109: return size < 4 ? kMp4BadArgument : SetStartCodeForm(track, word(0));
    case 202: return size < 4 ? kMp4BadArgument : SetSamplesPerChunk(track, word(0));
    case 203: return size < 4 ? kMp4BadArgument : SetMoovPlacement(word(0));
    case 204:
      if (size < 4) return kMp4BadArgument;
      SetMajorBrand(word(0));
      return kMp4Ok;
    case 406: return size < 4 ? kMp4BadArgument : SetRotation(track, word(0));
    case 431: return SetHandlerName(track, static_cast<const char*>(value), size);
    case 432:
      SetUserData(bytes, size);
      return kMp4Ok;
    default: return kMp4BadArgument;
  }
}

int Mp4Writer::WriteHeader() {
  Mp4BoxBuilder b;
  b.Begin(FourCC("ftyp"));
  b.U32(m_majorBrand);
  b.U32(1);
  b.U32(FourCC("3gp5"));
  b.U32(FourCC("3gp4"));
  b.End();
  // The 8-byte free box is the room Finish uses to turn the mdat header into a 16-byte one when
  // the data passes 32 bits.
  b.U32(8);
  b.U32(FourCC("free"));
  b.U32(0);
  b.U32(FourCC("mdat"));
  // Writes at offset 0, wherever the output stands.
  if (m_output->Seek(0, 0) != kMp4Ok) return kMp4SeekFailed;
  if (m_output->Write(b.Bytes().data(), b.Size()) != kMp4Ok) return kMp4WriteFailed;
  m_dataEnd = kMediaDataStart;
  m_headerWritten = true;
  return kMp4Ok;
}

// Every byte of media and of moov goes through here. The header is written on first use, and the
// output is moved back to m_dataEnd if its position differs. *offset receives where the bytes
// landed.
int Mp4Writer::AppendData(const uint8_t* data, size_t size, uint64_t* offset) {
  if (!m_headerWritten) {
    if (const int rc = WriteHeader()) return rc;
  }
  if (m_output->Tell() != m_dataEnd && m_output->Seek(static_cast<int64_t>(m_dataEnd), 0) != kMp4Ok) {
    return kMp4SeekFailed;
  }
  if (m_output->Write(data, size) != kMp4Ok) return kMp4WriteFailed;
  *offset = m_dataEnd;
  m_dataEnd += size;
  return kMp4Ok;
}

int Mp4Writer::CloseChunk(Track& track) {
  // The open chunk enters the chunk table only when it is closed.
  if (!track.chunkOpen) return kMp4Ok;
  track.chunkOpen = false;
  return track.chunks.Push(ChunkEntry{track.chunkOffset, track.chunkSamples, 0}, m_side);
}

int Mp4Writer::FlushHeldSample(Track& track) {
  // The held sample enters the sample table only when a non-joining sample follows or at Finish.
  if (!track.held) return kMp4Ok;
  track.held = false;
  return track.samples.Push(track.heldEntry, m_side);
}

int Mp4Writer::WriteDirect(Track& track, const uint8_t* data, size_t size, const Mp4SampleRecord& record) {
  // A unit with the composition time of the sample just written, with
  // nothing else in between, belongs to that sample.
  const bool joins = track.held && track.heldEntry.compositionMs == record.nCompositionTime &&
                     track.chunkOpen && track.chunkEnd == m_dataEnd;
  // The data is written first; whether it joins or starts a sample only changes the tables.
  uint64_t offset = 0;
  if (const int rc = AppendData(data, size, &offset)) return rc;
  // The held sample grows by the unit's size and becomes sync if any of its units is. For example,
  // units of 2000 and 500 bytes at composition 1000 ms make one 2500-byte sample, with no new
  // chunk entry.
  if (joins) {
    track.heldEntry.size += static_cast<uint32_t>(size);
    track.heldEntry.sync |= record.nSync ? 1u : 0u;
    track.chunkEnd = m_dataEnd;
    return kMp4Ok;
  }
  if (const int rc = FlushHeldSample(track)) return rc;
  // The sample must start at the chunk's end, the chunk must be under its sample limit, and it
  // must be within 400 ms of the chunk's first decode time. With 33 ms frames and a limit of 15,
  // frames at 0 to 396 ms share a chunk; the 14th, at 429, starts a new one after 13.
  const bool continues = track.chunkOpen && track.chunkEnd == offset &&
                         track.chunkSamples < track.samplesPerChunk &&
                         record.nDecodeTime - track.chunkFirstMs < kChunkSpanMs;
  if (!continues) {
    if (const int rc = CloseChunk(track)) return rc;
    track.chunkOpen = true;
    track.chunkOffset = offset;
    track.chunkSamples = 0;
    track.chunkFirstMs = record.nDecodeTime;
  }
  // Counted in its chunk now, though the sample enters the sample table only when flushed.
  ++track.chunkSamples;
  track.chunkEnd = m_dataEnd;
  track.held = true;
  track.heldEntry = SampleEntry{static_cast<uint32_t>(size), record.nDecodeTime, record.nCompositionTime,
                                record.nDuration, record.nSync ? 1u : 0u};
  return kMp4Ok;
}

// The whole buffer goes out in one write as one chunk; the records enter the tables only after the
// write succeeds.
int Mp4Writer::FlushSoundBuffer(Track& track) {
  if (track.soundPending.empty()) return kMp4Ok;
  uint64_t offset = 0;
  if (const int rc = AppendData(track.soundBuffer.data(), track.soundBuffer.size(), &offset)) return rc;
  for (const SampleEntry& e : track.soundPending) {
    if (const int rc = track.samples.Push(e, m_side)) return rc;
  }
  const int rc = track.chunks.Push(ChunkEntry{offset, static_cast<uint32_t>(track.soundPending.size()), 0}, m_side);
  track.soundBuffer.clear();
  track.soundPending.clear();
  return rc;
}

int Mp4Writer::WriteSample(uint32_t trackId, const uint8_t* data, const Mp4SampleRecord& record) {
  Track* track = Find(trackId);
  // Refused after Finish, and for null data with a nonzero length.
  if (!track || m_finished || (!data && record.nLength)) return kMp4BadArgument;
  // After any failure, every call returns the first error and nothing more is written.
  if (m_firstError != kMp4Ok) return m_firstError;
  int rc = kMp4Ok;
  if (track->handler == kHandlerSound) {
    const SampleEntry entry{record.nLength, record.nDecodeTime, record.nCompositionTime, record.nDuration,
                            record.nSync ? 1u : 0u};
    // Flushes when the buffer holds samplesPerChunk samples, spans 400 ms, or would pass 32 KiB.
    // With 23 ms AAC frames and a limit of 20, the frame at 414 ms flushes the 18 before it.
    if (!track->soundPending.empty() &&
        (track->soundPending.size() >= track->samplesPerChunk ||
         record.nDecodeTime - track->soundPending.front().decodeMs >= kChunkSpanMs ||
         track->soundBuffer.size() + record.nLength > kSoundInterleave)) {
      rc = FlushSoundBuffer(*track);
    }
    if (rc == kMp4Ok) {
      // After a failed flush, the sample is neither buffered nor counted.
      track->soundBuffer.insert(track->soundBuffer.end(), data, data + record.nLength);
      track->soundPending.push_back(entry);
    }
  } else if (track->codec == kCodecH264 && track->startCodeForm != 0) {
    // Samples starting with a start code become four-byte length-prefixed units; any other sample
    // is copied as is.
    const std::vector<uint8_t> sample = AnnexBToLengthPrefixed(data, record.nLength);
    if (sample.size() > std::numeric_limits<uint32_t>::max()) return kMp4BadArgument;
    rc = WriteDirect(*track, sample.data(), sample.size(), record);
  } else {
    rc = WriteDirect(*track, data, record.nLength, record);
  }
  // Keeps the first failure for every later call and for Finish.
  if (rc != kMp4Ok) m_firstError = rc;
  return rc;
}

namespace {

// 16.16 and 2.30 fixed-point matrix of a rotation by a multiple of 90 degrees.
void PutMatrix(Mp4BoxBuilder& b, uint32_t rotation) {
  // a, b, c and d are 16.16 values, and the last is 2.30, where 0x40000000 is 1.0. 90 degrees
  // gives a=0, b=1, c=-1, d=0; any angle not listed gives identity.
  int32_t a = 0x10000, bb = 0, c = 0, d = 0x10000;
  if (rotation == 90) { a = 0; bb = 0x10000; c = -0x10000; d = 0; }
  if (rotation == 180) { a = -0x10000; d = -0x10000; }
  if (rotation == 270) { a = 0; bb = -0x10000; c = 0x10000; d = 0; }
  const int32_t m[9] = {a, bb, 0, c, d, 0, 0, 0, 0x40000000};
  for (int32_t v : m) b.U32(static_cast<uint32_t>(v));
}

uint32_t ClampTo32(uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, UINT32_MAX)); }

// Descriptor of the MPEG-4 systems layer with a four-byte length.
void BeginDescriptor(Mp4BoxBuilder& b, uint8_t tag, size_t length) {
  // The length goes in four 7-bit groups, with the high bit set on the first three to mark
  // continuation. This holds up to 2^28-1; 34 gives 80 80 80 22.
  b.U8(tag);
  b.U8(static_cast<uint8_t>(0x80 | ((length >> 21) & 0x7F)));
  b.U8(static_cast<uint8_t>(0x80 | ((length >> 14) & 0x7F)));
  b.U8(static_cast<uint8_t>(0x80 | ((length >> 7) & 0x7F)));
  b.U8(static_cast<uint8_t>(length & 0x7F));
}

void PutEsds(Mp4BoxBuilder& b, const Mp4Writer::Track& t);

}  // namespace

void WriteAvcConfiguration(Mp4BoxBuilder& b, const std::vector<uint8_t>& config) {
  std::vector<std::pair<const uint8_t*, size_t>> sps, pps;
  // The configuration is read as Annex B units: SPS (type 7, at least 4 bytes, because bytes 1 to
  // 3 give profile, compatibility and level) and PPS (type 8). Other units are dropped.
  for (const auto& unit : SplitNalUnits(config.data(), config.size())) {
    if (unit.second == 0) continue;
    const int type = unit.first[0] & 0x1F;
    if (type == 7 && unit.second >= 4) sps.push_back(unit);
    if (type == 8) pps.push_back(unit);
  }
  b.Begin(FourCC("avcC"));
  b.U8(1);
  // With no SPS, profile 66, compatibility 0 and level 30 are written.
  b.U8(sps.empty() ? 66 : sps[0].first[1]);
  b.U8(sps.empty() ? 0 : sps[0].first[2]);
  b.U8(sps.empty() ? 30 : sps[0].first[3]);
  b.U8(0xFF);  // four-byte lengths
  // Three reserved bits above a 5-bit SPS count, which caps the count at 31; the PPS count below
  // is capped at 255. Each unit length is written as 16 bits.
  b.U8(static_cast<uint8_t>(0xE0 | std::min<size_t>(sps.size(), 31)));
  for (size_t i = 0; i < std::min<size_t>(sps.size(), 31); ++i) {
    b.U16(static_cast<uint16_t>(sps[i].second));
    b.Append(sps[i].first, sps[i].second);
  }
  b.U8(static_cast<uint8_t>(std::min<size_t>(pps.size(), 255)));
  for (size_t i = 0; i < std::min<size_t>(pps.size(), 255); ++i) {
    b.U16(static_cast<uint16_t>(pps[i].second));
    b.Append(pps[i].first, pps[i].second);
  }
  b.End();
}

namespace {

void PutEsds(Mp4BoxBuilder& b, const Mp4Writer::Track& t) {
  const size_t asc = t.decoderConfig.size();
  // Descriptor body lengths, worked inward: 5-byte header plus config; 13 fixed bytes plus that;
  // ES id and flags 3, plus the nested header, plus the SL descriptor's 5 + 1. A 2-byte AAC config
  // gives 7, 20 and 34.
  const size_t decSpecific = asc ? 5 + asc : 0;
  const size_t decoderConfig = 13 + decSpecific;
  const size_t es = 3 + 5 + decoderConfig + 5 + 1;
  b.BeginFull(FourCC("esds"), 0, 0);
  BeginDescriptor(b, 0x03, es);
  b.U16(static_cast<uint16_t>(t.id));
  b.U8(0);
  BeginDescriptor(b, 0x04, decoderConfig);
  // Object type 0x40 when the description gives none.
  b.U8(static_cast<uint8_t>(t.sound.nObjectType ? t.sound.nObjectType : 0x40));
  b.U8(0x15);  // audio stream
  const uint32_t bufferSize = t.sound.nMaxSampleSize;
  // The buffer size is the 24-bit form of nMaxSampleSize.
  b.U8(static_cast<uint8_t>(bufferSize >> 16));
  b.U16(static_cast<uint16_t>(bufferSize));
  // nBitRate is written as both the maximum and the average bit rate.
  b.U32(t.sound.nBitRate);
  b.U32(t.sound.nBitRate);
  if (asc) {
    BeginDescriptor(b, 0x05, asc);
    b.Append(t.decoderConfig);
  }
  // The SL configuration descriptor with predefined value 2.
  BeginDescriptor(b, 0x06, 1);
  b.U8(0x02);
  b.End();
}

void PutSampleEntry(Mp4BoxBuilder& b, const Mp4Writer::Track& t) {
  if (t.handler == kHandlerVideo) {
    // H.264 is written as "avc1" followed by an avcC box; other codecs use their own FourCC with
    // no configuration box.
    b.Begin(t.codec == kCodecH264 ? FourCC("avc1") : t.codec);
    b.Zeros(6);
    b.U16(1);
    b.Zeros(16);
    b.U16(static_cast<uint16_t>(t.width));
    b.U16(static_cast<uint16_t>(t.height));
    // 72 dpi horizontal and vertical resolution in 16.16.
    b.U32(0x00480000);
    b.U32(0x00480000);
    b.U32(0);
    b.U16(1);
    b.Zeros(32);
    // Depth 24, then pre-defined -1.
    b.U16(0x18);
    b.U16(0xFFFF);
    if (t.codec == kCodecH264) WriteAvcConfiguration(b, t.decoderConfig);
    b.End();
  } else if (t.handler == kHandlerSound) {
    b.Begin(t.codec);
    b.Zeros(6);
    b.U16(1);
    b.Zeros(8);
    // Two channels when the description gives 0.
    b.U16(t.sound.nChannels ? t.sound.nChannels : 2);
    b.U16(16);
    b.U32(0);
    // The rate in 16.16 form; rates above 65535 do not fit and are written as 0.
    b.U32(t.sound.nSampleRate <= 0xFFFF ? t.sound.nSampleRate << 16 : 0);
    if (t.codec == FourCC("mp4a")) PutEsds(b, t);
    else b.Append(t.decoderConfig);
    b.End();
  }
}

}  // namespace

int Mp4Writer::BuildMoov(std::vector<uint8_t>* out) {
  struct Timing {
    std::vector<std::pair<uint32_t, uint32_t>> stts, ctts;  // run length, value
    uint64_t durationTicks = 0;
  };
  Mp4BoxBuilder b;
  b.Begin(FourCC("moov"));
  // Remembered so the movie duration can be patched once every track is measured.
  const size_t mvhdAt = b.Size();
  b.BeginFull(FourCC("mvhd"), 0, 0);
  b.U32(m_creation);
  b.U32(m_modification);
  b.U32(kMovieTimescale);
  b.U32(0);  // duration, patched below
  b.U32(0x00010000);
  b.U16(0x0100);
  b.Zeros(10);
  PutMatrix(b, 0);
  b.Zeros(24);
  // The next track id, one past the last.
  b.U32(static_cast<uint32_t>(m_tracks.size() + 1));
  b.End();
  uint64_t movieMs = 0;

  for (const auto& owned : m_tracks) {
    const Track& t = *owned;
    const uint32_t timescale = t.Timescale();
    // Every sample of such a track lasts nFrameSamples ticks of its sample rate, e.g. 1024 at
    // 44100.
    const bool fixedSound = t.handler == kHandlerSound && t.sound.nFrameSamples > 0;
    // Sample sizes, sync samples and timing, derived in one pass.
    std::vector<uint32_t> sizes;
    std::vector<uint32_t> syncs;
    Timing timing;
    sizes.reserve(t.samples.Count());
    // Truncates: 33 ms at 100000 gives 3300, and 23 ms at 44100 gives 1014.
    auto toTicks = [&](uint64_t ms) { return ms * timescale / 1000; };
    bool havePrev = false;
    SampleEntry prev{};
    uint64_t prevDelta = 0;
    uint32_t index = 0;
    // Consecutive equal values extend the last run instead of adding one.
    auto addRun = [](std::vector<std::pair<uint32_t, uint32_t>>& runs, uint32_t value) {
      if (!runs.empty() && runs.back().second == value) ++runs.back().first;
      else runs.emplace_back(1, value);
    };
    auto emit = [&](const SampleEntry& s, uint64_t delta) {
      addRun(timing.stts, static_cast<uint32_t>(delta));
      // Composition minus decode time; negative offsets are written as 0, since ctts is written
      // with version 0.
      const int64_t offset = static_cast<int64_t>(toTicks(s.compositionMs)) - static_cast<int64_t>(toTicks(s.decodeMs));
      addRun(timing.ctts, static_cast<uint32_t>(std::max<int64_t>(offset, 0)));
      timing.durationTicks += delta;
    };
    // Each sample is emitted only when the next one arrives, because its delta may come from the
    // next decode time.
    const int rc = t.samples.ForEach(m_side, [&](const SampleEntry& s) {
      ++index;
      sizes.push_back(s.size);
      if (s.sync) syncs.push_back(index);
      if (havePrev) {
        // Priority: the fixed frame length, then the sample's own duration, then the gap to the
        // next decode time (0 if not later). Decode times 0, 33 and 67 ms at 100000 give 3300 and
        // 3400.
        uint64_t delta = fixedSound ? t.sound.nFrameSamples
                         : prev.durationMs ? toTicks(prev.durationMs)
                         : s.decodeMs > prev.decodeMs ? toTicks(s.decodeMs) - toTicks(prev.decodeMs) : 0;
        emit(prev, delta);
        prevDelta = delta;
      }
      prev = s;
      havePrev = true;
    });
    if (rc != kMp4Ok) return rc;
    if (havePrev) {
      // The last sample uses its own duration, else repeats the previous delta, else 33 ms for
      // video or 0 otherwise. In the example above, 3400 again, for 10100 ticks in all.
      uint64_t last = fixedSound ? t.sound.nFrameSamples
                      : prev.durationMs ? toTicks(prev.durationMs)
                      : prevDelta ? prevDelta
                      : toTicks(t.handler == kHandlerVideo ? kDefaultVideoFrameMs : 0);
      emit(prev, last);
    }
    // 10100 ticks at 100000 give 101 ms; the movie's duration is that of its longest track.
    const uint64_t trackMs = timing.durationTicks * 1000 / timescale;
    movieMs = std::max(movieMs, trackMs);

    b.Begin(FourCC("trak"));
    // Flags 1 marks the track enabled.
    b.BeginFull(FourCC("tkhd"), 0, 1);
    b.U32(m_creation);
    b.U32(m_modification);
    b.U32(t.id);
    b.U32(0);
    // Movie timescale ticks: ms × 100.
    b.U32(ClampTo32(trackMs * 100));
    b.Zeros(8);
    b.U16(0);
    b.U16(0);
    // Volume 1.0 for sound and 0 for other tracks.
    b.U16(t.handler == kHandlerSound ? 0x0100 : 0);
    b.U16(0);
    PutMatrix(b, t.rotation);
    // Width and height in 16.16; other tracks get 0.
    b.U32(t.handler == kHandlerVideo ? t.width << 16 : 0);
    b.U32(t.handler == kHandlerVideo ? t.height << 16 : 0);
    b.End();

    b.Begin(FourCC("mdia"));
    b.BeginFull(FourCC("mdhd"), 0, 0);
    b.U32(m_creation);
    b.U32(m_modification);
    b.U32(timescale);
    // In the track's own timescale, unlike tkhd.
    b.U32(ClampTo32(timing.durationTicks));
    b.U16(0x55C4);  // 'und'
    b.U16(0);
    b.End();
    b.BeginFull(FourCC("hdlr"), 0, 0);
    b.U32(0);
    // Every track that is neither video nor sound is written with "hint".
    b.U32(t.handler == kHandlerVideo || t.handler == kHandlerSound ? t.handler : FourCC("hint"));
    b.Zeros(12);
    b.Text(t.handlerName);
    b.U8(0);
    b.End();
    b.Begin(FourCC("minf"));
    if (t.handler == kHandlerVideo) {
      // Flags 1, followed by 8 zero bytes of graphics mode and color.
      b.BeginFull(FourCC("vmhd"), 0, 1);
      b.Zeros(8);
    } else if (t.handler == kHandlerSound) {
      b.BeginFull(FourCC("smhd"), 0, 0);
      b.Zeros(4);
    } else {
      b.BeginFull(FourCC("nmhd"), 0, 0);
    }
    b.End();
    b.Begin(FourCC("dinf"));
    b.BeginFull(FourCC("dref"), 0, 0);
    b.U32(1);
    // Flags 1: the media sits in this same file, so no location follows.
    b.BeginFull(FourCC("url "), 0, 1);
    b.End();
    b.End();
    b.End();

    b.Begin(FourCC("stbl"));
    b.BeginFull(FourCC("stts"), 0, 0);
    b.U32(static_cast<uint32_t>(timing.stts.size()));
    for (auto [count, value] : timing.stts) {
      b.U32(count);
      b.U32(value);
    }
    b.End();
    b.BeginFull(FourCC("ctts"), 0, 0);
    b.U32(static_cast<uint32_t>(timing.ctts.size()));
    for (auto [count, value] : timing.ctts) {
      b.U32(count);
      b.U32(value);
    }
    b.End();
    b.BeginFull(FourCC("stsd"), 0, 0);
    b.U32(1);
    PutSampleEntry(b, t);
    b.End();
    b.BeginFull(FourCC("stsz"), 0, 0);
    // Sample size 0 means each sample's size is listed.
    b.U32(0);
    b.U32(static_cast<uint32_t>(sizes.size()));
    for (uint32_t s : sizes) b.U32(s);
    b.End();

    std::vector<ChunkEntry> chunks;
    chunks.reserve(t.chunks.Count());
    // The whole chunk table is loaded, since both stsc and the offset table need it.
    if (const int crc = t.chunks.ForEach(m_side, [&](const ChunkEntry& c) { chunks.push_back(c); })) return crc;
    b.BeginFull(FourCC("stsc"), 0, 0);
    // The entry count is written as 0 here and patched once the runs are known.
    const size_t stscCount = b.Size();
    b.U32(0);
    uint32_t runs = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
      // An entry is written only where the samples per chunk change. Chunks of 13, 13, 13 and 5
      // give (1,13,1) and (4,5,1), two runs.
      if (i > 0 && chunks[i].samples == chunks[i - 1].samples) continue;
      b.U32(static_cast<uint32_t>(i + 1));
      b.U32(chunks[i].samples);
      b.U32(1);
      ++runs;
    }
    StoreBe32(b.Bytes().data() + stscCount, runs);
    b.End();
    if (t.handler == kHandlerVideo) {
      // Only video tracks get a sync table, listing the 1-based numbers of their sync samples.
      b.BeginFull(FourCC("stss"), 0, 0);
      b.U32(static_cast<uint32_t>(syncs.size()));
      for (uint32_t s : syncs) b.U32(s);
      b.End();
    }
    // Offsets grow as data is appended, so the last chunk's offset decides whether 64-bit offsets
    // are needed.
    const bool wide = !chunks.empty() && chunks.back().offset > UINT32_MAX;
    b.BeginFull(wide ? FourCC("co64") : FourCC("stco"), 0, 0);
    b.U32(static_cast<uint32_t>(chunks.size()));
    for (const ChunkEntry& c : chunks) {
      if (wide) b.U64(c.offset);
      else b.U32(static_cast<uint32_t>(c.offset));
    }
    b.End();
    b.End();  // stbl
    b.End();  // minf
    b.End();  // mdia
    b.End();  // trak
  }
  if (!m_userData.empty()) {
    b.Begin(FourCC("udta"));
    b.Append(m_userData);
    b.End();
  }
  // This End closes moov; Balanced confirms every box that was begun was closed.
  if (!b.End() || !b.Balanced()) return kMp4WriteFailed;
  // mvhd duration: size, type, version/flags, two times, timescale.
  StoreBe32(b.Bytes().data() + mvhdAt + 24, ClampTo32(movieMs * 100));
  *out = std::move(b.Bytes());
  return kMp4Ok;
}

int Mp4Writer::Finish() {
  // Finish runs once; a second call is refused.
  if (m_finished) return kMp4BadArgument;
  m_finished = true;
  // An earlier write error skips all the work below and is returned.
  int rc = m_firstError;
  // The header is written even for a file without samples.
  if (rc == kMp4Ok && !m_headerWritten) rc = WriteHeader();
  for (auto& t : m_tracks) {
    if (rc != kMp4Ok) break;
    // Each track's pending sound, held sample and open chunk enter its tables before moov is built
    // from them.
    rc = FlushSoundBuffer(*t);
    if (rc == kMp4Ok) rc = FlushHeldSample(*t);
    if (rc == kMp4Ok) rc = CloseChunk(*t);
  }
  std::vector<uint8_t> moov;
  if (rc == kMp4Ok) rc = BuildMoov(&moov);
  uint64_t at = 0;
  if (rc == kMp4Ok) rc = AppendData(moov.data(), moov.size(), &at);
  if (rc == kMp4Ok) {
    // The bytes between offset 40 and the start of moov. With moov at 1000040 this gives 1000000,
    // so an mdat size of 1000008 is written at 32.
    const uint64_t data = at - kMediaDataStart;
    uint8_t patch[16];
    if (data + 8 <= UINT32_MAX) {
      StoreBe32(patch, static_cast<uint32_t>(data + 8));
      rc = m_output->Seek(32, 0) == kMp4Ok && m_output->Write(patch, 4) == kMp4Ok ? kMp4Ok : kMp4WriteFailed;
    } else {
      // The "free" box and the 8-byte header become one 16-byte header.
      StoreBe32(patch, 1);
      StoreBe32(patch + 4, FourCC("mdat"));
      // The size counts the 16-byte header that now starts at 24.
      StoreBe64(patch + 8, data + 16);
      rc = m_output->Seek(24, 0) == kMp4Ok && m_output->Write(patch, 16) == kMp4Ok ? kMp4Ok : kMp4WriteFailed;
    }
    // Leaves the output at the end of the file.
    if (rc == kMp4Ok && m_output->Seek(0, 2) != kMp4Ok) rc = kMp4SeekFailed;
  }
  return rc;
}

// Bytes before the first start code belong to no unit, and data without a start code gives no
// units. For 00 00 00 01 67 AA 00 00 01 68, the units are 67 AA and 68.
std::vector<std::pair<const uint8_t*, size_t>> SplitNalUnits(const uint8_t* data, size_t size) {
  std::vector<std::pair<const uint8_t*, size_t>> units;
  if (!data) return units;
  // A start code must lie wholly inside size.
  auto startCodeAt = [&](size_t i) { return i + 3 <= size && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1; };
  size_t i = 0;
  size_t unitStart = SIZE_MAX;
  while (i < size) {
    if (startCodeAt(i)) {
      if (unitStart != SIZE_MAX) {
        size_t end = i;
        // A zero in front of 00 00 01 belongs to a four-byte start code.
        if (end > unitStart && data[end - 1] == 0) --end;
        units.emplace_back(data + unitStart, end - unitStart);
      }
      i += 3;
      unitStart = i;
    } else {
      ++i;
    }
  }
  // The last unit runs to the end of the data.
  if (unitStart != SIZE_MAX) units.emplace_back(data + unitStart, size - unitStart);
  return units;
}

std::vector<uint8_t> AnnexBToLengthPrefixed(const uint8_t* data, size_t size) {
  // Only the first bytes are checked, for a three- or four-byte start code.
  const bool annexB = size >= 3 && data[0] == 0 && data[1] == 0 &&
                      (data[2] == 1 || (size >= 4 && data[2] == 0 && data[3] == 1));
  // Data without a leading start code is treated as already length-prefixed and copied unchanged.
  if (!annexB) return std::vector<uint8_t>(data, data + size);
  std::vector<uint8_t> out;
  out.reserve(size + 16);
  for (const auto& [unit, length] : SplitNalUnits(data, size)) {
    uint8_t prefix[4];
    // Each unit gets a four-byte length, matching the four-byte lengths declared in avcC; a 3-byte
    // unit gets a prefix holding 3.
    StoreBe32(prefix, static_cast<uint32_t>(length));
    out.insert(out.end(), prefix, prefix + 4);
    out.insert(out.end(), unit, unit + length);
  }
  return out;
}

}  // namespace kuvo
