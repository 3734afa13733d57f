#include "convert/stream_copy.h"

#include <algorithm>
#include <cstdio>

#include "convert/media_files.h"
#include "convert/packet_copy.h"
#include "convert/spherical_marking.h"
#include "convert/stitched_marker.h"

namespace kuvo::convert {

namespace {
struct PacketHolder {
  AVPacket* p = av_packet_alloc();
  ~PacketHolder() { av_packet_free(&p); }
};
}  // namespace

int RunStreamCopy(const JobOptions& options, JobControl* control) {
  MediaInput in;
  int r = in.Open(options.input, control);
  if (r) return r;
  AVFormatContext* ic = in.ctx();
  int videoIndex = -1, audioIndex = -1;
  if (!PickCopyStreams(ic, &videoIndex, &audioIndex)) return KUVO_CONVERT_ERR_INPUT;

  MediaOutput out;
  if ((r = out.Prepare(options.output, control, OutputRules(options, {options.input})))) return r;
  AVStream* outVideo = nullptr;
  AVStream* outAudio = nullptr;
  if ((r = AddCopiedStream(out.ctx(), ic->streams[videoIndex], &outVideo))) return r;
  // Copy jobs are for cameras that store panoramas already: the output is
  // marked like every converter output, so the player and the merger take it.
  if ((r = AddSphericalV2(outVideo))) return r;
  if (audioIndex >= 0 && (r = AddCopiedStream(out.ctx(), ic->streams[audioIndex], &outAudio))) return r;

  // Where the copy starts: the key frame at or before the asked start.
  const int64_t askedStart = options.startUs.value_or(0);
  if (options.startUs && askedStart > 0) {
    const int64_t target = askedStart + (ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0);
    if (avformat_seek_file(ic, -1, INT64_MIN, target, target, 0) < 0) {
      std::fprintf(stderr, "libconvert: cannot seek to %lld us\n", static_cast<long long>(askedStart));
    }
  }
  if ((r = out.Begin())) return r;

  const AVRational us{1, AV_TIME_BASE};
  const int64_t fileStart = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
  const int64_t endUs = options.lengthUs ? fileStart + askedStart + *options.lengthUs : INT64_MAX;
  int64_t totalUs = options.lengthUs.value_or(ic->duration != AV_NOPTS_VALUE ? ic->duration - askedStart : 0);
  // Without a start the timestamps stay as they are (a plain remux); with
  // one, the first video key frame becomes time 0.
  const bool haveStart = options.startUs && askedStart > 0;
  int64_t offsetUs = haveStart ? AV_NOPTS_VALUE : 0;
  bool videoDone = false, audioDone = audioIndex < 0;

  bool readFailed = false, haveVideo = false;
  int64_t videoReachedUs = fileStart;  // end of the last video packet read, file clock
  PacketHolder pkt;
  if (!pkt.p) return KUVO_CONVERT_ERR_NO_MEMORY;
  control->Report(0);
  while (!(videoDone && audioDone)) {
    if (control->stopped()) return KUVO_CONVERT_ERR_STOPPED;
    r = av_read_frame(ic, pkt.p);
    if (r == AVERROR_EOF) break;
    if (r < 0) {
      if (control->stopped()) return KUVO_CONVERT_ERR_STOPPED;
      std::fprintf(stderr, "libconvert: reading the input failed: %s\n", AvErrorText(r).c_str());
      if (!haveVideo) return KUVO_CONVERT_ERR_INPUT;
      readFailed = true;  // a cut file: what was read is kept, and said so
      break;
    }
    const bool isVideo = pkt.p->stream_index == videoIndex;
    const bool isAudio = pkt.p->stream_index == audioIndex;
    if ((!isVideo && !isAudio) || pkt.p->pts == AV_NOPTS_VALUE) {
      av_packet_unref(pkt.p);
      continue;
    }
    const AVStream* st = ic->streams[pkt.p->stream_index];
    const int64_t ptsUs = av_rescale_q(pkt.p->pts, st->time_base, us);
    if (isVideo) {
      haveVideo = true;
      videoReachedUs = std::max(videoReachedUs, av_rescale_q(pkt.p->pts + std::max<int64_t>(0, pkt.p->duration),
                                                             st->time_base, us));
    }
    if (offsetUs == AV_NOPTS_VALUE) {
      // Audio ahead of the first video key frame is not kept.
      if (!isVideo || !(pkt.p->flags & AV_PKT_FLAG_KEY)) {
        av_packet_unref(pkt.p);
        continue;
      }
      offsetUs = ptsUs;
      totalUs += askedStart + fileStart - offsetUs;
    }
    bool& done = isVideo ? videoDone : audioDone;
    // A packet at or past the end closes its stream for good: later video
    // packets in decode order may depend on the one dropped.
    if (ptsUs >= endUs) done = true;
    if (done || (haveStart && ptsUs < offsetUs)) {
      av_packet_unref(pkt.p);
      continue;
    }
    AVStream* os = isVideo ? outVideo : outAudio;
    const int64_t shift = av_rescale_q(offsetUs, us, st->time_base);
    pkt.p->pts -= shift;
    if (pkt.p->dts != AV_NOPTS_VALUE) pkt.p->dts -= shift;
    av_packet_rescale_ts(pkt.p, st->time_base, os->time_base);
    pkt.p->stream_index = os->index;
    pkt.p->pos = -1;
    if (isVideo && totalUs > 0) control->Report(100.0 * (ptsUs - offsetUs) / totalUs);
    if ((r = out.Write(pkt.p))) return r;
  }
  const bool endedEarly =
      !videoDone && (readFailed || EndedEarly(ic, ic->streams[videoIndex], options, videoReachedUs));
  if ((r = out.Finish())) return r;
  if ((r = MarkStitched(out.writtenPath()))) return r;
  if ((r = out.Commit())) return r;
  if (endedEarly) return KUVO_CONVERT_ERR_INPUT_ENDED_EARLY;
  control->Finish();
  return 0;
}

}  // namespace kuvo::convert
