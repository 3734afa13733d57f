#include "convert/packet_copy.h"

#include "convert/convert_api.h"

namespace kuvo::convert {

int AddCopiedStream(AVFormatContext* out, const AVStream* in, AVStream** created) {
  AVStream* s = avformat_new_stream(out, nullptr);
  if (!s || avcodec_parameters_copy(s->codecpar, in->codecpar) < 0) return KUVO_CONVERT_ERR_NO_MEMORY;
  // The input's tag may belong to another container; let the muxer choose.
  s->codecpar->codec_tag = 0;
  s->time_base = in->time_base;
  s->avg_frame_rate = in->avg_frame_rate;
  s->r_frame_rate = in->r_frame_rate;
  av_dict_copy(&s->metadata, in->metadata, 0);
  s->disposition = in->disposition;
  *created = s;
  return 0;
}

bool PickCopyStreams(AVFormatContext* in, int* video, int* audio) {
  *video = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  *audio = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (*audio < 0) *audio = -1;
  // Cover art is a video stream too; it is not the video.
  if (*video >= 0 && (in->streams[*video]->disposition & AV_DISPOSITION_ATTACHED_PIC)) *video = -1;
  return *video >= 0;
}

}  // namespace kuvo::convert
