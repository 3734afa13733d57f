#include "thumbnailer/video_frame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <memory>

#include "calibration/picture_limits.h"

namespace kuvo::thumbnailer {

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

// A stream that yields no picture within this many packets is given up on,
// so a damaged file cannot keep the thumbnailer reading.
constexpr int kMaxPackets = 600;

bool Fail(std::string* why, const char* text) {
  *why = text;
  return false;
}

bool FullRange(const AVFrame* picture) {
  const auto format = static_cast<AVPixelFormat>(picture->format);
  return picture->color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
         format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
}

bool Scale(const AVFrame* picture, int maxWidth, VideoFrame* frame, std::string* why) {
  if (!PictureSizeAllowed(picture->width, picture->height)) return Fail(why, "its picture is too large");
  int width = std::min(picture->width, maxWidth) & ~1;
  int height = static_cast<int>(int64_t{picture->height} * width / picture->width) & ~1;
  width = std::max(width, 2);
  height = std::max(height, 2);
  std::unique_ptr<SwsContext, ScalerFreer> scaler(
      sws_getContext(picture->width, picture->height, static_cast<AVPixelFormat>(picture->format), width, height,
                     AV_PIX_FMT_YUV420P, SWS_AREA, nullptr, nullptr, nullptr));
  if (!scaler) return Fail(why, "its pixel format cannot be converted");
  if (!frame->picture.Allocate(width, height)) return Fail(why, "out of memory");
  uint8_t* planes[4] = {frame->picture.planes[0], frame->picture.planes[1], frame->picture.planes[2], nullptr};
  int strides[4] = {frame->picture.strides[0], frame->picture.strides[1], frame->picture.strides[2], 0};
  sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height, planes, strides);
  frame->fullRange = FullRange(picture);
  return true;
}

}  // namespace

bool DecodeFirstFrame(const char* path, int maxWidth, VideoFrame* frame, std::string* why) {
  av_log_set_level(AV_LOG_QUIET);
  // A local file and nothing else: a name that reads like a URL or another
  // protocol is never followed.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const std::string url = std::string("file:") + path;
  AVFormatContext* rawInput = nullptr;
  const int opened = avformat_open_input(&rawInput, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) return Fail(why, "it cannot be opened as a video");
  std::unique_ptr<AVFormatContext, InputCloser> input(rawInput);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return Fail(why, "its streams cannot be read");
  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) return Fail(why, "it has no video stream that can be decoded");
  const AVCodecParameters* parameters = input->streams[stream]->codecpar;
  // The declared size is checked before the decoder allocates for it.
  if (!PictureSizeAllowed(parameters->width, parameters->height)) return Fail(why, "its frame is too large");
  std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0) {
    return Fail(why, "its video decoder cannot be opened");
  }
  // Slices in parallel, never frames: frame threads hold back the first
  // picture until each thread has a frame of its own.
  decoder->thread_type = FF_THREAD_SLICE;
  decoder->thread_count = 0;
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return Fail(why, "its video decoder cannot be opened");
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    if (static_cast<int>(i) != stream) input->streams[i]->discard = AVDISCARD_ALL;
  }
  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFreer> picture(av_frame_alloc());
  if (!packet || !picture) return Fail(why, "out of memory");

  bool draining = false;
  for (int packets = 0; packets < kMaxPackets; ++packets) {
    if (!draining) {
      if (av_read_frame(input.get(), packet.get()) < 0) {
        draining = true;
        avcodec_send_packet(decoder.get(), nullptr);
      } else {
        const bool ours = packet->stream_index == stream;
        const int sent = ours ? avcodec_send_packet(decoder.get(), packet.get()) : 0;
        av_packet_unref(packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) return Fail(why, "its first picture is damaged");
      }
    }
    const int got = avcodec_receive_frame(decoder.get(), picture.get());
    if (got == 0) {
      if (picture->decode_error_flags != 0 || (picture->flags & AV_FRAME_FLAG_CORRUPT))
        return Fail(why, "its first picture is damaged");
      if (picture->width != parameters->width || picture->height != parameters->height) {
        if (!PictureSizeAllowed(picture->width, picture->height)) return Fail(why, "its frame is too large");
      }
      return Scale(picture.get(), maxWidth, frame, why);
    }
    if (got != AVERROR(EAGAIN)) break;
  }
  return Fail(why, "no picture could be decoded from its video");
}

}  // namespace kuvo::thumbnailer
