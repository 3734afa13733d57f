/*
 * Reads samples from MP4 files through libavformat, limited to its "mov" demuxer. Open keeps one
 * demuxer, Impl::info, which answers every description query. The first ReadSample or Seek on a
 * track opens a second demuxer for that stream alone (a TrackCursor), so each track reads and
 * seeks without moving any other. A cursor holds packets in a queue. ReadSample takes the front
 * packet only once it fits the caller's buffer, and Seek reads ahead past its landing point.
 * Tracks are found by the container's track id, and packet times are turned into milliseconds.
 */
#include "mp4/mp4_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "mp4/byte_order.h"

namespace kuvo {

namespace {

struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;

struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// Only the ISO base-media demuxer: the reader is an MP4 reader, and a
// hostile file is never handed to the parsers of other formats.
int OpenFormat(const std::string& path, FormatPtr* out) {
  const AVInputFormat* mov = av_find_input_format("mov");
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), mov, nullptr) < 0) return kMp4ReadFailed;
  FormatPtr ctx(raw);
  // When this fails, ctx's closer releases the opened input on return, so nothing leaks into *out.
  if (avformat_find_stream_info(ctx.get(), nullptr) < 0) return kMp4ReadFailed;
  *out = std::move(ctx);
  return kMp4Ok;
}

// A missing timestamp reads as 0 ms, and results below 0 or above UINT32_MAX are clamped; e.g.
// 90000 ticks at a 1/90000 time base give 1000.
uint32_t ToMs(int64_t t, AVRational tb) {
  if (t == AV_NOPTS_VALUE) return 0;
  const int64_t ms = av_rescale_q(t, tb, AVRational{1, 1000});
  return static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, UINT32_MAX));
}

// Returns the same values as kHandlerVideo, kHandlerSound and kHandlerText. A 0 marks a stream
// that GetTrackList leaves out and StreamOf refuses.
uint32_t HandlerOf(const AVStream* s) {
  switch (s->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      // Cover art is a picture, not a track of frames.
      return (s->disposition & AV_DISPOSITION_ATTACHED_PIC) ? 0 : 0x76696465;
    case AVMEDIA_TYPE_AUDIO: return 0x736F756E;
    case AVMEDIA_TYPE_SUBTITLE: return 0x74657874;
    default: return 0;
  }
}

}  // namespace

// One read position: its own demuxer on the file, every other stream discarded.
struct TrackCursor {
  FormatPtr ctx;
  int stream = -1;
  std::deque<PacketPtr> queue;  // read but not yet handed out, in order
  // Stays set until Seek clears it. After the end, or after a read error, every FetchMore returns
  // kMp4EndOfTrack.
  bool ended = false;
};

struct MP4Spliter::Impl {
  std::string path;
  FormatPtr info;  // the demuxer that describes the tracks
  // Open sizes this to info's stream count; a slot stays empty until its track is first read or
  // sought.
  std::vector<std::unique_ptr<TrackCursor>> cursors;  // by stream index

  // Matches the stream's container id, not its index. Streams without a handler (cover art, data)
  // never match, so only listed tracks can be read.
  int StreamOf(uint32_t track) const {
    if (!info) return -1;
    for (unsigned i = 0; i < info->nb_streams; ++i) {
      if (static_cast<uint32_t>(info->streams[i]->id) == track && HandlerOf(info->streams[i])) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  // Opens the cursor on first use. A failed open leaves the slot empty, so the next call tries
  // again. The second open must see at least as many streams as info did for the index to name the
  // same stream.
  TrackCursor* Cursor(int stream) {
    auto& slot = cursors[static_cast<size_t>(stream)];
    if (slot) return slot.get();
    auto cursor = std::make_unique<TrackCursor>();
    if (OpenFormat(path, &cursor->ctx) != kMp4Ok) return nullptr;
    if (static_cast<unsigned>(stream) >= cursor->ctx->nb_streams) return nullptr;
    for (unsigned i = 0; i < cursor->ctx->nb_streams; ++i) {
      // Discarding every other stream keeps their packets out; FetchMore's stream_index check
      // still filters anything that slips through.
      cursor->ctx->streams[i]->discard = static_cast<int>(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    cursor->stream = stream;
    slot = std::move(cursor);
    return slot.get();
  }

  // Puts the next packet of its stream at the end of the cursor's queue.
  int FetchMore(TrackCursor& c) {
    if (c.ended) return kMp4EndOfTrack;
    // One packet is allocated per call. Packets of other streams are unreferenced, and the same
    // packet is reused until one of this stream arrives.
    PacketPtr packet(av_packet_alloc());
    if (!packet) return kMp4OutOfMemory;
    for (;;) {
      const int r = av_read_frame(c.ctx.get(), packet.get());
      if (r == AVERROR_EOF) {
        c.ended = true;
        return kMp4EndOfTrack;
      }
      // A read error also ends the cursor, so later calls report kMp4EndOfTrack rather than
      // repeating the error.
      if (r < 0) {
        c.ended = true;
        return kMp4ReadFailed;
      }
      if (packet->stream_index == c.stream) break;
      av_packet_unref(packet.get());
    }
    c.queue.push_back(std::move(packet));
    return kMp4Ok;
  }

  // Makes c.queue.front() the next packet.
  int Fetch(TrackCursor& c) { return c.queue.empty() ? FetchMore(c) : kMp4Ok; }
};

MP4Spliter::MP4Spliter() = default;
MP4Spliter::~MP4Spliter() = default;

int MP4Spliter::Open(const char* path) {
  if (!path || !*path) return kMp4BadArgument;
  // Closing first means a failed Open leaves the reader closed, because m_impl is set only after
  // the file opened.
  Close();
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  if (const int rc = OpenFormat(impl->path, &impl->info)) return rc;
  // One empty cursor slot per stream, indexed like info's streams; Cursor relies on this size.
  impl->cursors.resize(impl->info->nb_streams);
  m_impl = std::move(impl);
  return kMp4Ok;
}

void MP4Spliter::Close() { m_impl.reset(); }

int MP4Spliter::GetTrackList(std::vector<Mp4TrackInfo>* tracks) const {
  if (!tracks || !m_impl) return kMp4BadArgument;
  tracks->clear();
  // Tracks come out in demuxer stream order; streams with handler 0 are skipped.
  for (unsigned i = 0; i < m_impl->info->nb_streams; ++i) {
    const AVStream* s = m_impl->info->streams[i];
    if (const uint32_t handler = HandlerOf(s)) tracks->push_back({static_cast<uint32_t>(s->id), handler});
  }
  return kMp4Ok;
}

int MP4Spliter::GetVideoDescription(uint32_t track, Mp4VideoDescription* out) const {
  if (!out || !m_impl) return kMp4BadArgument;
  const int index = m_impl->StreamOf(track);
  if (index < 0) return kMp4BadArgument;
  const AVStream* s = m_impl->info->streams[index];
  if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) return kMp4BadArgument;
  *out = Mp4VideoDescription{};
  // Reverses the byte order of codec_tag, e.g. 0x31637661 becomes 0x61766331; a tag of 0 stays 0.
  out->dwCodec = s->codecpar->codec_tag ? (s->codecpar->codec_tag >> 24 | (s->codecpar->codec_tag >> 8 & 0xFF00) |
                                           (s->codecpar->codec_tag << 8 & 0xFF0000) | s->codecpar->codec_tag << 24)
                                        : 0;
  out->nProfile = s->codecpar->profile;
  out->nWidth = static_cast<uint32_t>(std::max(0, s->codecpar->width));
  out->nHeight = static_cast<uint32_t>(std::max(0, s->codecpar->height));
  // Prefers the average rate and falls back to r_frame_rate. A rate with a non-positive part gives
  // 0.
  const AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
  out->fFrameRate = rate.num > 0 && rate.den > 0 ? static_cast<float>(av_q2d(rate)) : 0.0f;
  out->nBitRate = static_cast<uint32_t>(std::clamp<int64_t>(s->codecpar->bit_rate, 0, UINT32_MAX));
  return kMp4Ok;
}

int MP4Spliter::GetAudioDescription(uint32_t track, Mp4AudioDescription* out) const {
  if (!out || !m_impl) return kMp4BadArgument;
  const int index = m_impl->StreamOf(track);
  if (index < 0) return kMp4BadArgument;
  const AVStream* s = m_impl->info->streams[index];
  const AVCodecParameters* p = s->codecpar;
  if (p->codec_type != AVMEDIA_TYPE_AUDIO || p->sample_rate <= 0) return kMp4BadArgument;
  *out = Mp4AudioDescription{};
  // Both accepted codecs are described with the "mp4a" entry; only the object type and the frame
  // length differ.
  out->dwCodec = FourCC("mp4a");
  if (p->codec_id == AV_CODEC_ID_AAC) {
    out->nObjectType = 0x40;
    // When the stream reports no frame size, 1024 samples are used for AAC and 1152 for MP3.
    out->nFrameSamples = p->frame_size > 0 ? static_cast<uint32_t>(p->frame_size) : 1024;
  } else if (p->codec_id == AV_CODEC_ID_MP3) {
    out->nObjectType = 0x6B;
    out->nFrameSamples = p->frame_size > 0 ? static_cast<uint32_t>(p->frame_size) : 1152;
  } else {
    return kMp4BadArgument;
  }
  out->nSampleRate = static_cast<uint32_t>(p->sample_rate);
  out->nChannels = static_cast<uint16_t>(std::clamp(p->ch_layout.nb_channels, 0, 0xFFFF));
  // The depth is 16 for every track, whatever the stream says.
  out->nBitsPerSample = 16;
  out->nBitRate = static_cast<uint32_t>(std::clamp<int64_t>(p->bit_rate, 0, UINT32_MAX));
  // The demuxer does not report the largest sample; a compressed frame of
  // these codecs stays far below this, and ReadSample says when it does not.
  out->nMaxSampleSize = 8192;
  return kMp4Ok;
}

int MP4Spliter::GetDecoderConfig(uint32_t track, const uint8_t** data, uint32_t* size) const {
  if (!data || !size || !m_impl) return kMp4BadArgument;
  const int index = m_impl->StreamOf(track);
  if (index < 0) return kMp4BadArgument;
  const AVCodecParameters* p = m_impl->info->streams[index]->codecpar;
  *data = p->extradata;
  *size = p->extradata ? static_cast<uint32_t>(p->extradata_size) : 0;
  return kMp4Ok;
}

int MP4Spliter::ReadSample(uint32_t track, uint8_t* buffer, uint32_t size, Mp4SampleRecord* record) {
  if (!record || !m_impl) return kMp4BadArgument;
  const int index = m_impl->StreamOf(track);
  if (index < 0) return kMp4BadArgument;
  TrackCursor* c = m_impl->Cursor(index);
  if (!c) return kMp4ReadFailed;
  // Fetch reads only when the queue is empty, so a sample refused for size, or one left queued by
  // Seek, is handed out next.
  if (const int rc = m_impl->Fetch(*c)) return rc;
  const AVPacket* p = c->queue.front().get();
  const AVRational tb = c->ctx->streams[index]->time_base;
  *record = Mp4SampleRecord{};
  // Set before the size check so the caller learns the needed length. For example, a 5000-byte
  // packet with a 4096-byte buffer gives kMp4BufferTooSmall with nLength 5000, the rest of the
  // record zero, and the packet still queued.
  record->nLength = static_cast<uint32_t>(p->size);
  if (!buffer || size < static_cast<uint32_t>(p->size)) return kMp4BufferTooSmall;
  if (p->size) std::memcpy(buffer, p->data, static_cast<size_t>(p->size));
  // Decode time falls back to pts, and composition time falls back to dts, when one of them is
  // missing.
  record->nDecodeTime = ToMs(p->dts != AV_NOPTS_VALUE ? p->dts : p->pts, tb);
  record->nCompositionTime = ToMs(p->pts != AV_NOPTS_VALUE ? p->pts : p->dts, tb);
  record->nDuration = ToMs(p->duration, tb);
  record->nSync = (p->flags & AV_PKT_FLAG_KEY) ? 1 : 0;
  // Only a copied sample leaves the queue.
  c->queue.pop_front();
  return kMp4Ok;
}

int MP4Spliter::Seek(uint32_t track, uint32_t ms, uint32_t* landedMs) {
  if (!m_impl) return kMp4BadArgument;
  const int index = m_impl->StreamOf(track);
  if (index < 0) return kMp4BadArgument;
  TrackCursor* c = m_impl->Cursor(index);
  if (!c) return kMp4ReadFailed;
  const AVStream* s = c->ctx->streams[index];
  // Converts the target to the stream's time base; 2000 ms at 1/44100 gives 88200.
  const int64_t target = av_rescale_q(ms, AVRational{1, 1000}, s->time_base);
  if (av_seek_frame(c->ctx.get(), index, target, AVSEEK_FLAG_BACKWARD) < 0) return kMp4SeekFailed;
  // Packets queued from the old position are dropped, and ended is reset so reading can resume.
  c->queue.clear();
  c->ended = false;
  // Landing past the last packet counts as a failed seek.
  if (const int rc = m_impl->FetchMore(*c)) return rc == kMp4EndOfTrack ? kMp4SeekFailed : rc;
  auto timeOf = [](const AVPacket& p) { return p.dts != AV_NOPTS_VALUE ? p.dts : p.pts; };
  // The demuxer lands on a sync sample at or before the target. Every sound
  // sample is a sync sample: step on to the last one that starts at or
  // before the target, so the copy starts where recording starts.
  if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
    for (;;) {
      // Each pass reads one more packet to the back. While that packet starts at or before the
      // target, the front is dropped so the new one becomes the front. With a 1/1000 base, packets
      // at 0, 23 and 46, and a target of 30: after 23 arrives, 0 is dropped; 46 passes 30, so the
      // loop stops with 23 at the front and 46 queued behind it.
      const int rc = m_impl->FetchMore(*c);
      if (rc == kMp4EndOfTrack) break;
      if (rc != kMp4Ok) return rc;
      const int64_t t = timeOf(*c->queue.back());
      if (t == AV_NOPTS_VALUE || t > target) break;
      c->queue.pop_front();
    }
  }
  // Reports the time of the front packet, which is the one ReadSample returns next.
  if (landedMs) *landedMs = ToMs(timeOf(*c->queue.front()), s->time_base);
  return kMp4Ok;
}

}  // namespace kuvo
