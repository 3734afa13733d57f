/*
 * Joins the files named in a concat list into one output by copying their packets without decoding
 * them. A first pass opens every file, checks its video and audio against the first file's with
 * SameKind, adds up durations for progress, and checks whether every file carries the V1 stitched
 * mark. The output streams are built from the first file's streams. A second pass reopens each
 * file in turn, reads ahead to learn its first decode times, shifts its timestamps so they
 * continue after the previous file, and writes its packets. H.264 parameter sets that differ from
 * the output's are put in-band before the file's first key frame.
 */
#include "convert/merge_job.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "convert/concat_list.h"
#include "convert/media_files.h"
#include "convert/packet_copy.h"
#include "convert/spherical_marking.h"
#include "convert/stitched_marker.h"

namespace kuvo::convert {

namespace {

// Microsecond time base in which file offsets and shifts are kept, so streams with different time
// bases can be compared and added.
constexpr AVRational kMicro{1, AV_TIME_BASE};

// Move-only owner of one AVPacket; since allocation happens in the member initialiser, p is null
// when allocation failed, and callers check for that.
struct Packet {
  AVPacket* p = av_packet_alloc();
  Packet() = default;
  Packet(Packet&& o) noexcept : p(o.p) { o.p = nullptr; }
  Packet& operator=(Packet&& o) noexcept {
    // Swapping hands the target's old packet to the moved-from object, whose destructor then frees
    // it.
    std::swap(p, o.p);
    return *this;
  }
  ~Packet() { av_packet_free(&p); }
};

// One opened input with the indices of its chosen video and audio streams, -1 when there is none.
struct Source {
  MediaInput file;
  int video = -1;
  int audio = -1;
};

// Turns the generic input error into the merge-specific code and passes any other code, such as a
// stop, through unchanged; a file without video is refused here.
int OpenSource(const std::string& path, JobControl* control, Source* s) {
  int r = s->file.Open(path, control);
  if (r) return r == KUVO_CONVERT_ERR_INPUT ? KUVO_CONVERT_ERR_MERGE_INPUTS : r;
  if (!PickCopyStreams(s->file.ctx(), &s->video, &s->audio)) {
    std::fprintf(stderr, "libconvert: %s has no video\n", path.c_str());
    return KUVO_CONVERT_ERR_MERGE_INPUTS;
  }
  return 0;
}

// Video compares codec and frame size; any other stream compares codec, sample rate and channel
// count. Extradata is not compared: differing parameter sets are handled in the second pass.
bool SameKind(const AVCodecParameters* a, const AVCodecParameters* b) {
  if (a->codec_id != b->codec_id) return false;
  if (a->codec_type == AVMEDIA_TYPE_VIDEO) return a->width == b->width && a->height == b->height;
  return a->sample_rate == b->sample_rate && a->ch_layout.nb_channels == b->ch_layout.nb_channels;
}

// H.264 parameter sets of an avcC record as length-prefixed NAL units, to
// be put in front of the first key frame of a file whose parameter sets
// differ from those in the output's sample entry.
std::vector<uint8_t> InBandParameterSets(const AVCodecParameters* par) {
  std::vector<uint8_t> out;
  const uint8_t* d = par->extradata;
  const int n = par->extradata_size;
  // Needs avcC version 1 and at least the five header bytes plus the first count byte; anything
  // else yields an empty vector and nothing is prepended.
  if (par->codec_id != AV_CODEC_ID_H264 || n < 7 || d[0] != 1) return out;
  // The low two bits of byte 4 hold the prefix length minus one: 0xFF gives 4, matching the length
  // prefixes in the file's packets.
  const int lengthSize = (d[4] & 3) + 1;
  int pos = 5;
  // Table 0 holds the SPS, with the count in the low five bits; table 1 holds the PPS, with a
  // full-byte count.
  for (int table = 0; table < 2; ++table) {
    // A truncated record gives an empty result rather than a partial one, so no broken parameter
    // sets get prepended.
    if (pos >= n) return {};
    const int count = table == 0 ? (d[pos] & 0x1f) : d[pos];
    ++pos;
    for (int i = 0; i < count; ++i) {
      if (pos + 2 > n) return {};
      const int len = (d[pos] << 8) | d[pos + 1];
      pos += 2;
      if (pos + len > n) return {};
      // Writes len big-endian in lengthSize bytes: len 0x0123 with a 4-byte prefix gives 00 00 01
      // 23.
      for (int b = lengthSize - 1; b >= 0; --b) out.push_back(static_cast<uint8_t>(len >> (8 * b)));
      out.insert(out.end(), d + pos, d + pos + len);
      pos += len;
    }
  }
  return out;
}

// Builds a new packet holding bytes followed by the old payload, with the old packet's properties,
// then moves it into pkt so the caller keeps the same pointer. On failure pkt is left unchanged.
int PrependBytes(AVPacket* pkt, const std::vector<uint8_t>& bytes) {
  AVPacket* joined = av_packet_alloc();
  if (!joined || av_new_packet(joined, static_cast<int>(bytes.size()) + pkt->size) < 0 ||
      av_packet_copy_props(joined, pkt) < 0) {
    av_packet_free(&joined);
    return KUVO_CONVERT_ERR_NO_MEMORY;
  }
  std::memcpy(joined->data, bytes.data(), bytes.size());
  std::memcpy(joined->data + bytes.size(), pkt->data, pkt->size);
  av_packet_unref(pkt);
  av_packet_move_ref(pkt, joined);
  av_packet_free(&joined);
  return 0;
}

}  // namespace

int RunMerge(const JobOptions& options, JobControl* control) {
  std::vector<std::string> files;
  std::string error;
  if (!ReadConcatList(options.input, &files, &error)) {
    std::fprintf(stderr, "libconvert: %s\n", error.c_str());
    return KUVO_CONVERT_ERR_MERGE_INPUTS;
  }

  // First pass: every file opens, matches the first, and adds its length.
  Source first;
  // The first file stays open for the whole job: its streams are the templates for the output
  // streams and the reference for every SameKind check.
  int r = OpenSource(files[0], control, &first);
  if (r) return r;
  AVFormatContext* fc = first.file.ctx();
  int64_t totalUs = 0;
  bool allStitched = true;
  for (size_t i = 0; i < files.size(); ++i) {
    Source probe;
    // Each probe closes at the end of its iteration, so at most two inputs are open at once during
    // this pass.
    if (i > 0 && (r = OpenSource(files[i], control, &probe))) return r;
    const Source& s = i == 0 ? first : probe;
    AVFormatContext* ic = s.file.ctx();
    // Audio must be present in all files or in none; otherwise a file's audio would have no output
    // stream, or the output's audio would have a gap.
    if (!SameKind(fc->streams[first.video]->codecpar, ic->streams[s.video]->codecpar) ||
        (first.audio < 0) != (s.audio < 0) ||
        (s.audio >= 0 && !SameKind(fc->streams[first.audio]->codecpar, ic->streams[s.audio]->codecpar))) {
      std::fprintf(stderr, "libconvert: %s differs from %s in its streams\n", files[i].c_str(), files[0].c_str());
      return KUVO_CONVERT_ERR_MERGE_INPUTS;
    }
    // A file with unknown or zero duration adds nothing, which only affects the progress figures.
    if (ic->duration > 0) totalUs += ic->duration;
    allStitched = allStitched && IsMarkedStitched(files[i]);
  }

  MediaOutput out;
  std::vector<std::string> inputs = files;
  inputs.push_back(options.input);  // the list file is not written over either
  if ((r = out.Prepare(options.output, control, OutputRules(options, inputs)))) return r;
  AVStream* outStreams[2] = {nullptr, nullptr};
  if ((r = AddCopiedStream(out.ctx(), fc->streams[first.video], &outStreams[0]))) return r;
  // Only the first file's V2 side data is carried over.
  if ((r = CopySphericalV2(fc->streams[first.video], outStreams[0]))) return r;
  if (first.audio >= 0 && (r = AddCopiedStream(out.ctx(), fc->streams[first.audio], &outStreams[1]))) return r;
  if ((r = out.Begin())) return r;
  control->Report(0);

  int64_t offsetUs = 0;         // where the next file starts in the output
  int64_t doneUs = 0;           // output time written so far, for progress
  int64_t lastDts[2] = {INT64_MIN, INT64_MIN};  // per output stream, its time base
  for (size_t i = 0; i < files.size(); ++i) {
    Source s;
    if ((r = OpenSource(files[i], control, &s))) return r;
    AVFormatContext* ic = s.file.ctx();
    const int inIndex[2] = {s.video, s.audio};
    // The file's own start time is subtracted so that its clock begins at offsetUs.
    const int64_t fileStartUs = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    const AVCodecParameters* vpar = ic->streams[s.video]->codecpar;
    const AVCodecParameters* opar = outStreams[0]->codecpar;
    std::vector<uint8_t> parameterSets;
    // Parameter sets are prepared only when the extradata differs in size or in any byte.
    if (vpar->extradata_size != opar->extradata_size ||
        (vpar->extradata_size && std::memcmp(vpar->extradata, opar->extradata, vpar->extradata_size))) {
      parameterSets = InBandParameterSets(vpar);
    }

    // Read ahead until every stream has shown its first decode time, so the
    // shift can keep decode times rising across the join.
    std::deque<Packet> pending;
    int64_t firstDtsUs[2] = {AV_NOPTS_VALUE, AV_NOPTS_VALUE};
    bool eof = false;
    // Returns 0 with a packet of the chosen video or audio stream, 1 at end of file, or a negative
    // code; packets of other streams are dropped. A read error that follows a stop request is
    // reported as a stop.
    auto readOne = [&](Packet* pkt) -> int {
      for (;;) {
        if (control->stopped()) return KUVO_CONVERT_ERR_STOPPED;
        const int e = av_read_frame(ic, pkt->p);
        if (e == AVERROR_EOF) return 1;
        if (e < 0) return control->stopped() ? KUVO_CONVERT_ERR_STOPPED : KUVO_CONVERT_ERR_INPUT;
        if (pkt->p->stream_index == s.video || (s.audio >= 0 && pkt->p->stream_index == s.audio)) return 0;
        av_packet_unref(pkt->p);
      }
    };
    // The read-ahead stops at 256 packets so a stream that never shows a timestamp cannot hold the
    // whole file in memory; its first time then stays unknown.
    while (pending.size() < 256 && (firstDtsUs[0] == AV_NOPTS_VALUE ||
                                    (s.audio >= 0 && firstDtsUs[1] == AV_NOPTS_VALUE))) {
      Packet pkt;
      if (!pkt.p) return KUVO_CONVERT_ERR_NO_MEMORY;
      const int e = readOne(&pkt);
      if (e < 0) return e;
      if (e == 1) {
        eof = true;
        break;
      }
      const int k = pkt.p->stream_index == s.video ? 0 : 1;
      // Decode time is preferred; pts stands in when a packet has no dts.
      const int64_t ts = pkt.p->dts != AV_NOPTS_VALUE ? pkt.p->dts : pkt.p->pts;
      if (firstDtsUs[k] == AV_NOPTS_VALUE && ts != AV_NOPTS_VALUE) {
        firstDtsUs[k] = av_rescale_q(ts, ic->streams[pkt.p->stream_index]->time_base, kMicro);
      }
      pending.push_back(std::move(pkt));
    }
    // The base shift puts the file's start at offsetUs. Each stream then raises it so its first
    // decode time lands at least one tick after the last one written. Example: time base 1/90000
    // (tick 11 us), offsetUs 10,000,000, last dts at 10,000,000 us, first video dts -66,667 us
    // gives a shift of at least 10,066,678 us.
    int64_t shiftUs = offsetUs - fileStartUs;
    for (int k = 0; k < 2; ++k) {
      // Skipped for the first file, where nothing has been written yet, and for a stream whose
      // first time was not seen.
      if (!outStreams[k] || firstDtsUs[k] == AV_NOPTS_VALUE || lastDts[k] == INT64_MIN) continue;
      const int64_t lastUs = av_rescale_q(lastDts[k], outStreams[k]->time_base, kMicro);
      // At least 1 us, so a time base finer than a microsecond still moves forward.
      const int64_t tickUs = std::max<int64_t>(1, av_rescale_q(1, outStreams[k]->time_base, kMicro));
      shiftUs = std::max(shiftUs, lastUs + tickUs - firstDtsUs[k]);
    }

    // Starting at offsetUs keeps a file without timed packets from moving the next offset
    // backwards.
    int64_t fileEndUs = offsetUs;
    bool keyFrameSeen = false;
    for (;;) {
      Packet current;
      if (!pending.empty()) {
        current = std::move(pending.front());
        pending.pop_front();
      } else {
        // The read-ahead queue is drained; if it already reached end of file, the file is done.
        if (eof) break;
        // A null packet here means av_packet_alloc failed.
        if (!current.p) return KUVO_CONVERT_ERR_NO_MEMORY;
        const int e = readOne(&current);
        if (e < 0) return e;
        if (e == 1) break;
      }
      AVPacket* p = current.p;
      // readOne returns only video or audio packets, so anything that is not video is audio.
      const int k = p->stream_index == inIndex[0] ? 0 : 1;
      const AVStream* is = ic->streams[p->stream_index];
      AVStream* os = outStreams[k];
      // Only the file's first video key frame gets the parameter sets; non-key frames ahead of it
      // pass unchanged.
      if (k == 0 && !keyFrameSeen && (p->flags & AV_PKT_FLAG_KEY)) {
        keyFrameSeen = true;
        if (!parameterSets.empty() && (r = PrependBytes(p, parameterSets))) return r;
      }
      // The shift is converted into each input stream's own time base, so it is rounded per
      // stream.
      const int64_t shift = av_rescale_q(shiftUs, kMicro, is->time_base);
      if (p->pts != AV_NOPTS_VALUE) p->pts += shift;
      if (p->dts != AV_NOPTS_VALUE) p->dts += shift;
      av_packet_rescale_ts(p, is->time_base, os->time_base);
      if (p->dts != AV_NOPTS_VALUE) {
        // Keeps decode times strictly rising in each output stream when rounding left a packet at
        // or below the last one, and keeps pts from preceding dts.
        if (p->dts <= lastDts[k]) p->dts = lastDts[k] + 1;
        if (p->pts != AV_NOPTS_VALUE && p->pts < p->dts) p->pts = p->dts;
        lastDts[k] = p->dts;
      }
      if (p->pts != AV_NOPTS_VALUE) {
        // The end of the latest packet in output time becomes where the next file starts.
        const int64_t endUs = av_rescale_q(p->pts + p->duration, os->time_base, kMicro);
        fileEndUs = std::max(fileEndUs, endUs);
        // endUs counts from the start of the output, so progress includes the files already
        // written.
        if (k == 0 && totalUs > 0) control->Report(100.0 * std::min(endUs, doneUs + totalUs) / totalUs);
      }
      p->stream_index = os->index;
      // The byte position belongs to the input file and would mean nothing in the output.
      p->pos = -1;
      if ((r = out.Write(p))) return r;
    }
    offsetUs = fileEndUs;
    doneUs = fileEndUs;
  }
  // The trailer is written first, because the V1 mark is added to the closed file before it is
  // committed.
  if ((r = out.Finish())) return r;
  // The V1 box lives in the "trak" a packet copy does not carry over.
  if (allStitched && (r = MarkStitched(out.writtenPath()))) return r;
  if ((r = out.Commit())) return r;
  control->Finish();
  return 0;
}

}  // namespace kuvo::convert
