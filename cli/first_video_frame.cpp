#include "cli/first_video_frame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <memory>

namespace kuvo::cli {

namespace {

struct InputCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ScalerFreer {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// A file that yields no picture within this many packets is given up on,
// so a damaged stream cannot keep the command reading forever.
constexpr int kMaxPackets = 2000;

bool Fail(std::string* error, const std::string& why) {
  *error = why;
  return false;
}

bool ToBgra(const AVFrame* picture, BgraFrame* frame, std::string* error) {
  if (picture->width <= 0 || picture->height <= 0) return Fail(error, "the video has an empty picture");
  std::unique_ptr<SwsContext, ScalerFreer> scaler(
      sws_getContext(picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
                     picture->width, picture->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                     nullptr));
  if (!scaler) return Fail(error, "cannot convert the video's pixel format");
  frame->width = picture->width;
  frame->height = picture->height;
  frame->pixels.assign(static_cast<size_t>(picture->width) * picture->height * 4, 0);
  uint8_t* dst[4] = {frame->pixels.data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {picture->width * 4, 0, 0, 0};
  sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height, dst, dstStride);
  return true;
}

}  // namespace

bool DecodeFirstVideoFrame(const char* path, BgraFrame* frame, std::string* error) {
  return DecodeVideoFrameAt(path, 0, frame, error);
}

bool DecodeVideoFrameAt(const char* path, double seconds, BgraFrame* frame, std::string* error) {
  AVFormatContext* rawInput = nullptr;
  if (avformat_open_input(&rawInput, path, nullptr, nullptr) < 0) {
    return Fail(error, "cannot open it as a video");
  }
  std::unique_ptr<AVFormatContext, InputCloser> input(rawInput);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return Fail(error, "cannot read its streams");
  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) return Fail(error, "it has no video stream that can be decoded");
  std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
  if (!decoder ||
      avcodec_parameters_to_context(decoder.get(), input->streams[stream]->codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    return Fail(error, "cannot open its video decoder");
  }
  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFreer> picture(av_frame_alloc());
  std::unique_ptr<AVFrame, FrameFreer> shown(av_frame_alloc());
  if (!packet || !picture || !shown) return Fail(error, "out of memory");
  // Times count from the file's start, as a keyframe path's do.
  const AVRational timeBase = input->streams[stream]->time_base;
  const int64_t fileStart =
      input->start_time == AV_NOPTS_VALUE ? 0 : av_rescale_q(input->start_time, AV_TIME_BASE_Q, timeBase);
  const int64_t wanted = fileStart + av_rescale_q(std::llround(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, timeBase);

  // The picture on screen at `seconds`: the last one starting at or before
  // it (the first one when the video starts later).
  bool draining = false;
  bool haveShown = false;
  for (int packets = 0; packets < kMaxPackets || haveShown; ++packets) {
    if (!draining) {
      const int read = av_read_frame(input.get(), packet.get());
      if (read < 0) {
        draining = true;
        avcodec_send_packet(decoder.get(), nullptr);
      } else {
        if (packet->stream_index == stream) avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
      }
    }
    const int got = avcodec_receive_frame(decoder.get(), picture.get());
    if (got == 0) {
      const int64_t ts = picture->best_effort_timestamp;
      if (haveShown && ts != AV_NOPTS_VALUE && ts > wanted) break;
      av_frame_unref(shown.get());
      av_frame_move_ref(shown.get(), picture.get());
      haveShown = true;
      if (ts == AV_NOPTS_VALUE && seconds <= 0) break;
      continue;
    }
    if (got != AVERROR(EAGAIN)) break;  // end of stream or a decoding error
  }
  if (haveShown) return ToBgra(shown.get(), frame, error);
  return Fail(error, "no picture could be decoded from its video");
}

}  // namespace kuvo::cli
