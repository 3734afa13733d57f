/*
 * Opens a local video through the "file" protocol alone, picks its best video stream, checks the
 * declared frame size, and opens a slice-threaded decoder with every other stream discarded. It
 * then reads and decodes packets, keeping the latest undamaged picture in `shown` until a picture
 * starts after the wanted time, the stream ends or a decoding error stops it. A packet budget
 * applies only while nothing has been shown yet. Each failure answers false with a phrase in *why.
 */
#include "convert/video_picture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cmath>

#include "calibration/picture_limits.h"

namespace kuvo::convert {

namespace {

// A stream that yields no picture within this many packets is given up on,
// so a damaged file cannot keep a command reading.
constexpr int kMaxPacketsBeforePicture = 2000;

// Sets *why only when one is given and always answers false, so callers return it directly.
bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

// Damaged when the decoder reported errors in the picture or marked the frame corrupt.
bool Damaged(const AVFrame* picture) {
  return picture->decode_error_flags != 0 || (picture->flags & AV_FRAME_FLAG_CORRUPT) != 0;
}

}  // namespace

bool DecodeVideoPicture(const char* path, double seconds, AvFramePtr* out, std::string* why) {
  av_log_set_level(AV_LOG_QUIET);
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const std::string url = std::string("file:") + path;
  AVFormatContext* rawInput = nullptr;
  // The whitelist in options limits opening to the file protocol; the dictionary is freed whether
  // or not the open succeeds.
  const int opened = avformat_open_input(&rawInput, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) return Fail(why, "it cannot be opened as a video");
  AvInputPtr input(rawInput);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return Fail(why, "its streams cannot be read");
  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) return Fail(why, "it has no video stream that can be decoded");
  const AVCodecParameters* parameters = input->streams[stream]->codecpar;
  if (!PictureSizeAllowed(parameters->width, parameters->height)) return Fail(why, "its frame is too large");
  AvCodecPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0) {
    return Fail(why, "its video decoder cannot be opened");
  }
  // Slices in parallel, never frames: frame threads hold back the first
  // picture until each thread has a frame of its own.
  decoder->thread_type = FF_THREAD_SLICE;
  // A count of 0 leaves the number of threads to libavcodec.
  decoder->thread_count = 0;
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return Fail(why, "its video decoder cannot be opened");
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    if (static_cast<int>(i) != stream) input->streams[i]->discard = AVDISCARD_ALL;
  }
  AvPacketPtr packet(av_packet_alloc());
  AvFramePtr picture(av_frame_alloc());
  AvFramePtr shown(av_frame_alloc());
  if (!packet || !picture || !shown) return Fail(why, "out of memory");

  // Times count from the file's start, as a keyframe path's do.
  const AVRational timeBase = input->streams[stream]->time_base;
  // Both values are in the stream's time base. For example, with no start offset, a 1/90000 time
  // base and 2.5 seconds, wanted is 225000; negative seconds count as 0.
  const int64_t fileStart =
      input->start_time == AV_NOPTS_VALUE ? 0 : av_rescale_q(input->start_time, AV_TIME_BASE_Q, timeBase);
  const int64_t wanted =
      fileStart + av_rescale_q(std::llround(std::max(seconds, 0.0) * AV_TIME_BASE), AV_TIME_BASE_Q, timeBase);

  bool draining = false;
  bool haveShown = false;
  // Once a picture is shown, the bound no longer applies and the loop runs until a later picture,
  // the end of the stream or an error.
  for (int packets = 0; packets < kMaxPacketsBeforePicture || haveShown; ++packets) {
    if (!draining) {
      if (av_read_frame(input.get(), packet.get()) < 0) {
        draining = true;
        // The null packet flushes the decoder so the frames it still holds come out.
        avcodec_send_packet(decoder.get(), nullptr);
      } else {
        const bool ours = packet->stream_index == stream;
        const int sent = ours ? avcodec_send_packet(decoder.get(), packet.get()) : 0;
        av_packet_unref(packet.get());
        // After a picture has been shown, send errors are ignored and the held picture still
        // stands.
        if (sent < 0 && sent != AVERROR(EAGAIN) && !haveShown) return Fail(why, "its first picture is damaged");
      }
    }
    const int got = avcodec_receive_frame(decoder.get(), picture.get());
    if (got == 0) {
      const int64_t ts = picture->best_effort_timestamp;
      // A picture starting past the wanted time ends the search and leaves the previous one as the
      // answer.
      if (haveShown && ts != AV_NOPTS_VALUE && ts > wanted) break;
      if (!PictureSizeAllowed(picture->width, picture->height)) return Fail(why, "its frame is too large");
      if (Damaged(picture.get())) {
        // A later picture may still stand at the time asked for.
        if (seconds <= 0) return Fail(why, "its first picture is damaged");
        av_frame_unref(picture.get());
        continue;
      }
      // Drops the older picture and takes this one, leaving `picture` empty for the next receive.
      av_frame_unref(shown.get());
      av_frame_move_ref(shown.get(), picture.get());
      haveShown = true;
      if (seconds <= 0) break;
      continue;
    }
    // EAGAIN only means the decoder needs more input.
    if (got != AVERROR(EAGAIN)) break;  // end of stream or a decoding error
  }
  if (!haveShown) return Fail(why, "no picture could be decoded from its video");
  *out = std::move(shown);
  return true;
}

}  // namespace kuvo::convert
