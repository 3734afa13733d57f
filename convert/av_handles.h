#pragma once
// Owning pointers for FFmpeg's objects, each released by the function
// FFmpeg pairs with it, so every early return of a reader or writer frees
// what it opened.
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace kuvo::convert {

struct AvInputClose {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct AvCodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct AvPacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct AvFrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwsFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

using AvInputPtr = std::unique_ptr<AVFormatContext, AvInputClose>;
using AvCodecPtr = std::unique_ptr<AVCodecContext, AvCodecFree>;
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketFree>;
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameFree>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;

}  // namespace kuvo::convert
