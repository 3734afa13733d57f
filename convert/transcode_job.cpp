/*
 * Decodes the input's video, stitches, reframes or converts each picture as asked, and encodes it
 * with libx264, while audio packets are copied unchanged, all within an optional start and length.
 * The work runs on three stage threads joined by bounded queues: decoder, picture stage and
 * encoder. The calling thread reads the file, queues video packets and writes audio itself, and a
 * watcher thread turns a stop request into a pipeline failure. Each stage takes empty shells from
 * a free queue and passes filled ones on, so memory is fixed by the slot counts. A failure closes
 * every queue so all stages end, and the first error is reported after the joins.
 */
#include "convert/transcode_job.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "calibration/picture_limits.h"
#include "convert/bounded_queue.h"
#include "convert/frame_reframer.h"
#include "convert/frame_stitcher.h"
#include "convert/huge_pages.h"
#include "convert/media_files.h"
#include "convert/packet_copy.h"
#include "convert/spherical_marking.h"
#include "convert/stitched_marker.h"

namespace kuvo::convert {

namespace {

constexpr AVRational kMicro{1, AV_TIME_BASE};
// Packet shells circulating between the reader and the decoder; the reader waits once all of them
// are queued.
constexpr size_t kPacketSlots = 24;
// Four 4K pictures (11 MB each) per stage absorb the encoder's uneven pace
// (lookahead, B-frames); with two, the stages wait on each other and the
// cores idle (measured: a third slower end to end).
constexpr size_t kDecodedSlots = 4;
constexpr size_t kPictureSlots = 4;

// Frees its codec context on scope exit, including every early return.
struct CodecContext {
  AVCodecContext* c = nullptr;
  ~CodecContext() { avcodec_free_context(&c); }
};

// The two 8-bit planar 4:2:0 formats that reach the stitcher and encoder without going through the
// scaler.
bool Is420(int format) { return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P; }

// Where the job's range lies in a stream's time base.
struct Range {
  bool haveStart = false;
  int64_t start = 0;           // frames or packets before it are dropped
  int64_t end = INT64_MAX;     // at or after it they are dropped
};

// Turns the job's start and length, in microseconds from the file's start, into absolute
// timestamps of one stream. Example: file start 1 s, start 2 s, length 5 s, time base 1/90000
// gives start 270,000 and end 720,000.
Range RangeIn(const AVStream* st, int64_t fileStartUs, const JobOptions& o) {
  Range r;
  const int64_t startUs = o.startUs.value_or(0);
  r.haveStart = startUs > 0;
  r.start = av_rescale_q(fileStartUs + startUs, kMicro, st->time_base);
  if (o.lengthUs) r.end = av_rescale_q(fileStartUs + startUs + *o.lengthUs, kMicro, st->time_base);
  return r;
}

// Owns the queues, shells and per-stage state of one job. Setup and SetVideoRange must run before
// the stage threads start, each Run method runs on its own thread, and the destructor runs only
// after all of them have been joined.
class Pipeline {
 public:
  // Each queue's capacity equals its slot count, so a free queue can hold every one of its shells.
  Pipeline(JobControl* control, int64_t totalUs)
      : control_(control),
        totalUs_(totalUs),
        packets_(kPacketSlots),
        freePackets_(kPacketSlots),
        decoded_(kDecodedSlots),
        freeDecoded_(kDecodedSlots),
        pictures_(kPictureSlots),
        freePictures_(kPictureSlots) {}

  ~Pipeline() {
    // The shell vectors own every shell, wherever it sits when the pipeline ends, so freeing from
    // them frees everything exactly once.
    for (AVPacket*& p : packetShells_) av_packet_free(&p);
    for (AVFrame*& f : decodedShells_) av_frame_free(&f);
    for (AVFrame*& f : pictureShells_) av_frame_free(&f);
    av_frame_free(&converted_);
    av_packet_free(&encodedPacket_);
    sws_freeContext(scaler_);
    av_buffer_pool_uninit(&picturePool_);
  }

  int Setup(AVCodecContext* decoder, AVCodecContext* encoder, FrameStitcher* stitcher, FrameReframer* reframer,
            MediaOutput* out, AVStream* outVideo, int outWidth, int outHeight) {
    decoder_ = decoder;
    encoder_ = encoder;
    stitcher_ = stitcher;
    reframer_ = reframer;
    out_ = out;
    outVideo_ = outVideo;
    outWidth_ = outWidth;
    outHeight_ = outHeight;
    // If allocation fails part way, the shells already made are in the vectors and the destructor
    // frees them.
    for (size_t i = 0; i < kPacketSlots; ++i) {
      AVPacket* p = av_packet_alloc();
      if (!p) return KUVO_CONVERT_ERR_NO_MEMORY;
      packetShells_.push_back(p);
      freePackets_.Push(p);
    }
    for (size_t i = 0; i < kDecodedSlots; ++i) {
      AVFrame* f = av_frame_alloc();
      if (!f) return KUVO_CONVERT_ERR_NO_MEMORY;
      decodedShells_.push_back(f);
      freeDecoded_.Push(f);
    }
    for (size_t i = 0; i < kPictureSlots; ++i) {
      AVFrame* f = av_frame_alloc();
      if (!f) return KUVO_CONVERT_ERR_NO_MEMORY;
      pictureShells_.push_back(f);
      freePictures_.Push(f);
    }
    // Strides are padded to 64 bytes: width 1000 gives a luma stride of 1024 and a chroma stride
    // of 512. The pool buffer holds all three planes plus 64 spare bytes.
    lumaStride_ = FFALIGN(outWidth, 64);
    chromaStride_ = FFALIGN(outWidth / 2, 64);
    const size_t size = static_cast<size_t>(lumaStride_) * outHeight +
                        2 * static_cast<size_t>(chromaStride_) * (outHeight / 2) + 64;
    picturePool_ = av_buffer_pool_init(size, av_buffer_alloc);
    encodedPacket_ = av_packet_alloc();
    if (!picturePool_ || !encodedPacket_) return KUVO_CONVERT_ERR_NO_MEMORY;
    return 0;
  }

  // An outRate with numerator 0 keeps the input's frame timing instead of resampling to a fixed
  // rate.
  void SetVideoRange(const AVStream* st, const Range& range, AVRational outRate, int64_t startUs) {
    startUs_ = startUs;
    videoTimeBase_ = st->time_base;
    videoRange_ = range;
    outRate_ = outRate;
  }

  // Stops every stage: the first failure wins.
  void Fail(int code) {
    int expected = 0;
    // The code is stored only while the error is still 0, so later failures do not replace the
    // first.
    error_.compare_exchange_strong(expected, code);
    // Every stage loop ends when a Pop or Push on its queues returns false, so closing all six
    // reaches any stage, whichever queue it is waiting on.
    packets_.Close();
    freePackets_.Close();
    decoded_.Close();
    freeDecoded_.Close();
    pictures_.Close();
    freePictures_.Close();
  }
  int error() const { return error_.load(); }
  int64_t framesOut() const { return framesOut_; }
  // End of the last frame the decoder gave, in the stream's time base (after
  // the stages have ended); AV_NOPTS_VALUE when none came.
  int64_t lastFrameEnd() const { return lastTs_ == AV_NOPTS_VALUE ? lastTs_ : lastTs_ + lastDuration_; }
  bool videoEnded() const { return videoEnded_.load(); }

  // Null once the free queue is closed by a failure, which ends the reader's loop.
  AVPacket* TakePacketShell() {
    AVPacket* p = nullptr;
    return freePackets_.Pop(&p) ? p : nullptr;
  }
  void ReturnPacketShell(AVPacket* p) {
    // Emptied before reuse, so a shell taken again never holds old data.
    av_packet_unref(p);
    freePackets_.Push(p);
  }
  bool QueueVideoPacket(AVPacket* p) { return packets_.Push(p); }
  // Lets the decoder drain what is queued, flush, and end its loop.
  void EndOfInput() { packets_.Close(); }

  // Audio is written by the reader; video by the encoder stage.
  int WriteLocked(AVPacket* p) {
    // Audio writes come from the reader thread and video writes from the encoder thread; with no
    // output, writing does nothing.
    std::lock_guard<std::mutex> lock(muxMutex_);
    return out_ ? out_->Write(p) : 0;
  }

  void RunDecoder() {
    AVPacket* p = nullptr;
    // EAGAIN on send means decoded frames must be taken out first, so the loop receives and then
    // sends the same packet again.
    while (packets_.Pop(&p)) {
      int r = avcodec_send_packet(decoder_, p);
      while (r == AVERROR(EAGAIN)) {
        if (!ReceiveFrames()) return;
        r = avcodec_send_packet(decoder_, p);
      }
      ReturnPacketShell(p);
      // A damaged packet is not the end of the video: the decoder conceals.
      if (r < 0 && r != AVERROR_INVALIDDATA) return Fail(KUVO_CONVERT_ERR_DECODER);
      if (!ReceiveFrames()) return;
    }
    // After a failure the decoder is not flushed and decoded_ is left to the closing done by Fail.
    if (error()) return;
    // A null packet flushes the decoder; its remaining frames go out before decoded_ is closed,
    // which ends the picture stage's loop.
    avcodec_send_packet(decoder_, nullptr);
    if (!ReceiveFrames()) return;
    decoded_.Close();
  }

  // Frames with no mapping that are already 4:2:0 at the output size pass through by moving their
  // references. Any other frame gets a pool picture and, when needed, a pass through the scaler
  // before the stitcher or reframer writes it.
  void RunStitcher() {
    AVFrame* in = nullptr;
    while (decoded_.Pop(&in)) {
      AVFrame* out = nullptr;
      // False only when the queue was closed by a failure.
      if (!freePictures_.Pop(&out)) return;
      const bool maps = stitcher_ || reframer_;
      if (!maps && Is420(in->format) && in->width == outWidth_ && in->height == outHeight_) {
        av_frame_move_ref(out, in);
      } else {
        if (!AttachPicture(out)) return Fail(KUVO_CONVERT_ERR_NO_MEMORY);
        const AVFrame* src = in;
        if (!Is420(in->format) || (!maps && (in->width != outWidth_ || in->height != outHeight_))) {
          // With a stitcher or reframer the scaler only changes the format, into converted_ at
          // input size, and the mapper then writes the output size; without one, the scaler writes
          // the output picture directly.
          AVFrame* target = maps ? converted_ : out;
          if (!Convert(in, target)) return Fail(KUVO_CONVERT_ERR_NO_MEMORY);
          src = target;
        }
        if (stitcher_) stitcher_->Stitch(src, out);
        // Frames carry their time from the range's start; a path's keys count from the source's.
        if (reframer_) reframer_->Reframe(src, out, startUs_ / 1e6 + in->pts * av_q2d(FrameTimeBase()));
        // The pool picture has no timestamp of its own, so the decoded frame's is carried over.
        out->pts = in->pts;
        av_frame_unref(in);
      }
      // The decoded shell returns to its free queue empty in both branches.
      freeDecoded_.Push(in);
      if (!pictures_.Push(out)) return;
    }
    // pictures_ is closed only on a normal end, so the encoder flushes only then.
    if (!error()) pictures_.Close();
  }

  void RunEncoder() {
    AVFrame* f = nullptr;
    while (pictures_.Pop(&f)) {
      ++framesOut_;
      if (encoder_) {
        // Cleared so the encoder chooses frame types itself rather than copying the decoder's.
        f->pict_type = AV_PICTURE_TYPE_NONE;
        const int r = avcodec_send_frame(encoder_, f);
        // avcodec_send_frame keeps its own reference, so the picture can go back to the free queue
        // right away.
        av_frame_unref(f);
        freePictures_.Push(f);
        if (r < 0) return Fail(KUVO_CONVERT_ERR_ENCODER);
        if (!ReceivePackets()) return;
      } else {
        // Without an encoder, frames are only counted and their times reported as progress.
        Progress(av_rescale_q(f->pts, FrameTimeBase(), kMicro));
        av_frame_unref(f);
        freePictures_.Push(f);
      }
    }
    // The encoder is flushed only after a normal end.
    if (error() || !encoder_) return;
    avcodec_send_frame(encoder_, nullptr);
    ReceivePackets();
  }

  // The time base of frames leaving the decoder stage.
  AVRational FrameTimeBase() const { return outRate_.num ? av_inv_q(outRate_) : videoTimeBase_; }

 private:
  // slot_ keeps a shell across calls, so frames dropped by Keep reuse the same shell. Returns true
  // when the decoder wants more input or is drained, and false on a closed queue or a decode
  // error.
  bool ReceiveFrames() {
    for (;;) {
      if (!slot_ && !freeDecoded_.Pop(&slot_)) return false;
      const int r = avcodec_receive_frame(decoder_, slot_);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) {
        Fail(KUVO_CONVERT_ERR_DECODER);
        return false;
      }
      if (!Keep(slot_)) {
        av_frame_unref(slot_);
        continue;
      }
      if (!decoded_.Push(slot_)) return false;
      slot_ = nullptr;
    }
  }

  // Range and output rate: decides whether a decoded frame is encoded, and
  // gives it its output timestamp.
  bool Keep(AVFrame* f) {
    int64_t ts = f->best_effort_timestamp;
    // A missing timestamp becomes the range start for the first frame and one past the largest
    // seen for later frames.
    if (ts == AV_NOPTS_VALUE) ts = lastTs_ == AV_NOPTS_VALUE ? videoRange_.start : lastTs_ + 1;
    // Only a frame not earlier than the others updates the duration, so lastFrameEnd is the end of
    // the latest frame; a missing or negative duration counts as 0.
    if (lastTs_ == AV_NOPTS_VALUE || ts >= lastTs_) lastDuration_ = f->pkt_duration > 0 ? f->pkt_duration : 0;
    lastTs_ = lastTs_ == AV_NOPTS_VALUE ? ts : std::max(lastTs_, ts);
    // The first frame at or past the end tells the reader to stop sending video; later frames are
    // dropped here too.
    if (ts >= videoRange_.end) {
      videoEnded_.store(true);
      return false;
    }
    // With no start asked, frames before the file's start are kept with negative relative times.
    if (videoRange_.haveStart && ts < videoRange_.start) return false;
    const int64_t rel = ts - videoRange_.start;
    // Output index is floor(rel * rate), and a frame whose index was already used is dropped, so
    // frames are dropped but never repeated. Example: time base 1/90000 at 30 fps gives rel 1500
    // index 0 and rel 3000 index 1, so a 60 fps input keeps every other frame.
    if (outRate_.num) {
      const int64_t index = av_rescale_q_rnd(rel, videoTimeBase_, av_inv_q(outRate_),
                                             static_cast<AVRounding>(AV_ROUND_DOWN));
      if (index <= lastIndex_) return false;
      lastIndex_ = index;
      f->pts = index;
    } else {
      // Without a rate, the relative time stays in the stream's time base, which is also the
      // encoder's.
      f->pts = rel;
    }
    return true;
  }

  bool AttachPicture(AVFrame* out) {
    AVBufferRef* buf = av_buffer_pool_get(picturePool_);
    if (!buf) return false;
    // The pool buffer's reference sits in buf[0], so unreferencing the frame returns the buffer to
    // the pool.
    out->buf[0] = buf;
    out->data[0] = buf->data;
    out->data[1] = buf->data + static_cast<size_t>(lumaStride_) * outHeight_;
    out->data[2] = out->data[1] + static_cast<size_t>(chromaStride_) * (outHeight_ / 2);
    out->linesize[0] = lumaStride_;
    out->linesize[1] = out->linesize[2] = chromaStride_;
    out->width = outWidth_;
    out->height = outHeight_;
    out->format = AV_PIX_FMT_YUV420P;
    return true;
  }

  // Frames that are not planar 4:2:0 8-bit, or (plain re-encode) not the
  // output size, go through the scaler first.
  bool Convert(const AVFrame* in, AVFrame* target) {
    int w = outWidth_, h = outHeight_;
    // With a mapper, converted_ is allocated on first use at the input size and reused for every
    // later frame.
    if (stitcher_ || reframer_) {
      w = in->width;
      h = in->height;
      if (!converted_) {
        converted_ = av_frame_alloc();
        if (!converted_) return false;
        converted_->width = w;
        converted_->height = h;
        converted_->format = AV_PIX_FMT_YUV420P;
        if (av_frame_get_buffer(converted_, 64) < 0) return false;
      }
    }
    // The scaler is rebuilt only when a size or format changes.
    scaler_ = sws_getCachedContext(scaler_, in->width, in->height, static_cast<AVPixelFormat>(in->format), w, h,
                                   AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return false;
    sws_scale(scaler_, in->data, in->linesize, 0, in->height, target->data, target->linesize);
    return true;
  }

  bool ReceivePackets() {
    for (;;) {
      const int r = avcodec_receive_packet(encoder_, encodedPacket_);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) {
        Fail(KUVO_CONVERT_ERR_ENCODER);
        return false;
      }
      // Rescaled from the encoder's time base to the stream's, which the muxer may have changed
      // when the header was written.
      av_packet_rescale_ts(encodedPacket_, encoder_->time_base, outVideo_->time_base);
      encodedPacket_->stream_index = outVideo_->index;
      // Taken before the write, since the packet is emptied right after it.
      const int64_t endUs =
          av_rescale_q(encodedPacket_->pts + encodedPacket_->duration, outVideo_->time_base, kMicro);
      const int w = WriteLocked(encodedPacket_);
      av_packet_unref(encodedPacket_);
      if (w) {
        Fail(w);
        return false;
      }
      Progress(endUs);
    }
  }

  void Progress(int64_t doneUs) {
    // A total of 0, meaning unknown length, turns progress reports off.
    if (totalUs_ > 0) control_->Report(100.0 * static_cast<double>(doneUs) / static_cast<double>(totalUs_));
  }

  JobControl* control_;
  int64_t totalUs_;
  // 0 while no stage has failed.
  std::atomic<int> error_{0};
  // Set by the decoder thread and read by the reader thread.
  std::atomic<bool> videoEnded_{false};
  int64_t framesOut_ = 0;  // encoder stage only
  BoundedQueue<AVPacket*> packets_, freePackets_;
  BoundedQueue<AVFrame*> decoded_, freeDecoded_;
  BoundedQueue<AVFrame*> pictures_, freePictures_;
  std::vector<AVPacket*> packetShells_;
  std::vector<AVFrame*> decodedShells_, pictureShells_;
  AVFrame* slot_ = nullptr;        // decoder stage's next frame shell
  AVFrame* converted_ = nullptr;   // stitcher stage's 4:2:0 copy of odd formats
  AVPacket* encodedPacket_ = nullptr;
  SwsContext* scaler_ = nullptr;
  AVBufferPool* picturePool_ = nullptr;
  int lumaStride_ = 0, chromaStride_ = 0;
  AVCodecContext* decoder_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  FrameStitcher* stitcher_ = nullptr;
  FrameReframer* reframer_ = nullptr;
  int64_t startUs_ = 0;  // the range's start in the source
  MediaOutput* out_ = nullptr;
  AVStream* outVideo_ = nullptr;
  int outWidth_ = 0, outHeight_ = 0;
  AVRational videoTimeBase_{1, 1};
  AVRational outRate_{0, 1};
  Range videoRange_;
  // Largest frame timestamp seen so far, in the stream's time base.
  int64_t lastTs_ = AV_NOPTS_VALUE;
  int64_t lastDuration_ = 0;
  // Last output frame index issued; -1 lets index 0 through.
  int64_t lastIndex_ = -1;
  std::mutex muxMutex_;
};

int OpenDecoder(const AVStream* st, CodecContext* dec) {
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return KUVO_CONVERT_ERR_DECODER;
  dec->c = avcodec_alloc_context3(codec);
  if (!dec->c) return KUVO_CONVERT_ERR_NO_MEMORY;
  if (avcodec_parameters_to_context(dec->c, st->codecpar) < 0) return KUVO_CONVERT_ERR_DECODER;
  // Gives decoded frames' timestamps in the stream's time base, which Keep compares with the
  // range.
  dec->c->pkt_timebase = st->time_base;
  // One decoding thread per core: the other stages get their share of the
  // machine from the pipeline overlap, not from extra threads here.
  dec->c->thread_count = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  dec->c->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  if (avcodec_open2(dec->c, codec, nullptr) < 0) return KUVO_CONVERT_ERR_DECODER;
  return 0;
}

// Settings of zero, or a negative B-frame count, leave libx264's defaults in place. globalHeader
// puts the parameter sets in extradata for containers that want them there.
int OpenEncoder(const EncoderSettings& e, bool highQuality, int width, int height, AVRational timeBase,
                AVRational frameRate, bool globalHeader, CodecContext* enc) {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) return KUVO_CONVERT_ERR_ENCODER;
  enc->c = avcodec_alloc_context3(codec);
  if (!enc->c) return KUVO_CONVERT_ERR_NO_MEMORY;
  AVCodecContext* c = enc->c;
  c->width = width;
  c->height = height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = timeBase;
  c->framerate = frameRate;
  c->sample_aspect_ratio = AVRational{1, 1};
  if (e.bitRate > 0) c->bit_rate = e.bitRate;
  if (e.refs > 0) c->refs = e.refs;
  if (e.bFrames >= 0) c->max_b_frames = e.bFrames;
  if (globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Without a preset in the vector, the quality flag picks the effort.
  const std::string preset = !e.preset.empty() ? e.preset : (highQuality ? "medium" : "veryfast");
  av_opt_set(c->priv_data, "preset", preset.c_str(), 0);
  if (!e.profile.empty()) av_opt_set(c->priv_data, "profile", e.profile.c_str(), 0);
  // Frames buffered between x264's lookahead and its encoding threads only
  // smooth their hand-over: without them the stream is the same, 4K jobs
  // hold about 50 MB less and run as fast (measured).
  av_opt_set(c->priv_data, "x264-params", "sync-lookahead=0", 0);
  const int r = avcodec_open2(c, codec, nullptr);
  if (r < 0) {
    std::fprintf(stderr, "libconvert: cannot open the H.264 encoder: %s\n", AvErrorText(r).c_str());
    return KUVO_CONVERT_ERR_ENCODER;
  }
  return 0;
}

}  // namespace

int RunTranscode(const JobOptions& options, const TranscodeSettings& settings, JobControl* control) {
  const HugePagesOff hugePagesOff;
  MediaInput in;
  int r = in.Open(options.input, control);
  if (r) return r;
  AVFormatContext* ic = in.ctx();
  int videoIndex = -1, audioIndex = -1;
  if (!PickCopyStreams(ic, &videoIndex, &audioIndex)) return KUVO_CONVERT_ERR_INPUT;
  AVStream* vst = ic->streams[videoIndex];
  const int inWidth = vst->codecpar->width, inHeight = vst->codecpar->height;
  // A header with no frame size is treated as bad input.
  if (inWidth <= 0 || inHeight <= 0) return KUVO_CONVERT_ERR_INPUT;
  if (!PictureSizeAllowed(inWidth, inHeight)) {
    std::fprintf(stderr, "libconvert: %s has frames of %d x %d, more than the program takes\n",
                 options.input.c_str(), inWidth, inHeight);
    return KUVO_CONVERT_ERR_TOO_LARGE;
  }

  std::unique_ptr<FrameStitcher> stitcher;
  // Odd sides are rounded down to even for 4:2:0: 1919x1081 becomes 1918x1080.
  int outWidth = inWidth & ~1, outHeight = inHeight & ~1;
  if (options.stitch) {
    stitcher = std::make_unique<FrameStitcher>();
    if ((r = stitcher->Init(options.input, inWidth, inHeight, settings.rotation, settings.highQuality))) return r;
    outWidth = stitcher->outputWidth();
    outHeight = stitcher->outputHeight();
  }
  std::unique_ptr<FrameReframer> reframer;
  if (!options.reframePath.empty()) {
    reframer = std::make_unique<FrameReframer>();
    if ((r = reframer->Init(options.input, inWidth, inHeight, options.reframePath, options.width, options.height))) {
      return r;
    }
    // When both are set, the reframer's size replaces the stitcher's.
    outWidth = reframer->outputWidth();
    outHeight = reframer->outputHeight();
  }

  CodecContext dec;
  if ((r = OpenDecoder(vst, &dec))) return r;

  const int64_t fileStartUs = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
  const int64_t startUs = options.startUs.value_or(0);
  // Duration less the start, replaced by the length when it is shorter or the duration is unknown:
  // a 120 s file with start 30 s gives 60 s for length 60 s, and 90 s for length 200 s.
  int64_t totalUs = ic->duration > 0 ? ic->duration - startUs : 0;
  if (options.lengthUs && (totalUs <= 0 || *options.lengthUs < totalUs)) totalUs = *options.lengthUs;
  const Range videoRange = RangeIn(vst, fileStartUs, options);

  AVRational inRate = vst->avg_frame_rate.num > 0 ? vst->avg_frame_rate : vst->r_frame_rate;
  // 25 fps is assumed when the stream gives no usable rate; it sets only the encoder's and
  // stream's stated frame rate.
  if (inRate.num <= 0 || inRate.den <= 0) inRate = AVRational{25, 1};
  const AVRational outRate =
      options.encoder.frameRateNum ? AVRational{options.encoder.frameRateNum, options.encoder.frameRateDen}
                                   : AVRational{0, 1};

  MediaOutput out;
  CodecContext enc;
  AVStream* outVideo = nullptr;
  AVStream* outAudio = nullptr;
  Range audioRange;
  if (settings.encode) {
    if ((r = out.Prepare(options.output, control, OutputRules(options, {options.input})))) return r;
    // With an output rate, pts are frame indices; otherwise they stay in the input stream's time
    // base.
    const AVRational encTimeBase = outRate.num ? av_inv_q(outRate) : vst->time_base;
    if ((r = OpenEncoder(options.encoder, settings.highQuality, outWidth, outHeight, encTimeBase,
                         outRate.num ? outRate : inRate, out.ctx()->oformat->flags & AVFMT_GLOBALHEADER, &enc))) {
      return r;
    }
    // The stream is made after the encoder opens, so its parameters include the encoder's
    // extradata.
    outVideo = out.AddStream();
    if (!outVideo || avcodec_parameters_from_context(outVideo->codecpar, enc.c) < 0) {
      return KUVO_CONVERT_ERR_NO_MEMORY;
    }
    outVideo->time_base = enc.c->time_base;
    outVideo->avg_frame_rate = outRate.num ? outRate : inRate;
    if (stitcher && (r = AddSphericalV2(outVideo))) return r;
    if (audioIndex >= 0) {
      if ((r = AddCopiedStream(out.ctx(), ic->streams[audioIndex], &outAudio))) return r;
      audioRange = RangeIn(ic->streams[audioIndex], fileStartUs, options);
    }
  }

  // Seeks to the key frame at or before the start; frames decoded before it are dropped by Keep.
  // If the seek fails, Keep still drops everything before the start.
  if (videoRange.haveStart) {
    const int64_t target = fileStartUs + startUs;
    if (avformat_seek_file(ic, -1, INT64_MIN, target, target, 0) < 0) {
      std::fprintf(stderr, "libconvert: cannot seek; decoding from the beginning\n");
    }
  }
  if (settings.encode && (r = out.Begin())) return r;

  Pipeline pipe(control, totalUs);
  if ((r = pipe.Setup(dec.c, enc.c, stitcher.get(), reframer.get(), settings.encode ? &out : nullptr, outVideo,
                      outWidth, outHeight))) {
    return r;
  }
  // Must happen before the stage threads start, since Keep reads these fields without a lock.
  pipe.SetVideoRange(vst, videoRange, outRate, startUs);
  control->Report(0);

  // Tells the watcher to exit once the stages have been joined.
  std::atomic<bool> finished{false};
  std::thread decoder([&] { pipe.RunDecoder(); });
  std::thread stitchStage([&] { pipe.RunStitcher(); });
  std::thread encoder([&] { pipe.RunEncoder(); });
  // Watches for a stop request even while every stage waits on another.
  std::thread watcher([&] {
    while (!finished.load()) {
      if (control->stopped()) {
        pipe.Fail(KUVO_CONVERT_ERR_STOPPED);
        return;
      }
      // A stop request is noticed within about 20 ms.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });

  // True from the start when no audio is copied, so the loop then waits on video alone.
  bool audioEnded = audioIndex < 0 || !outAudio;
  bool readFailed = false;
  AVStream* ast = audioIndex >= 0 ? ic->streams[audioIndex] : nullptr;
  while (!pipe.error() && !(pipe.videoEnded() && audioEnded)) {
    AVPacket* p = pipe.TakePacketShell();
    // A null shell means a failure has closed the queues.
    if (!p) break;
    const int e = av_read_frame(ic, p);
    if (e == AVERROR_EOF) {
      pipe.ReturnPacketShell(p);
      break;
    }
    if (e < 0) {
      pipe.ReturnPacketShell(p);
      if (control->stopped()) {
        pipe.Fail(KUVO_CONVERT_ERR_STOPPED);
        break;
      }
      // A file cut or damaged in the middle: what was read is kept, and the
      // job says that the input ended early.
      std::fprintf(stderr, "libconvert: reading %s failed: %s\n", options.input.c_str(), AvErrorText(e).c_str());
      readFailed = true;
      break;
    }
    if (p->stream_index == videoIndex && !pipe.videoEnded()) {
      // The shell now belongs to the decoder stage, which returns it.
      if (!pipe.QueueVideoPacket(p)) break;
      continue;
    }
    // Audio packets without pts are dropped; the first one at or past the range end closes audio.
    if (p->stream_index == audioIndex && outAudio && !audioEnded && p->pts != AV_NOPTS_VALUE) {
      if (p->pts >= audioRange.end) {
        audioEnded = true;
      } else if (!audioRange.haveStart || p->pts >= audioRange.start) {
        // With a start, the range start becomes audio time 0.
        const int64_t shift = audioRange.haveStart ? audioRange.start : 0;
        p->pts -= shift;
        if (p->dts != AV_NOPTS_VALUE) p->dts -= shift;
        av_packet_rescale_ts(p, ast->time_base, outAudio->time_base);
        p->stream_index = outAudio->index;
        p->pos = -1;
        const int w = pipe.WriteLocked(p);
        if (w) {
          pipe.ReturnPacketShell(p);
          pipe.Fail(w);
          break;
        }
      }
    }
    pipe.ReturnPacketShell(p);
  }
  // Runs on every way out of the loop, so the decoder always drains and ends.
  pipe.EndOfInput();
  decoder.join();
  stitchStage.join();
  encoder.join();
  // Set only after the stages are joined, so the watcher can turn a stop into a failure until
  // then.
  finished.store(true);
  watcher.join();

  if ((r = pipe.error())) return r;
  if (control->stopped()) return KUVO_CONVERT_ERR_STOPPED;
  // No frames out: if frames were decoded, the range is empty; if none were, the input gave no
  // video.
  if (pipe.framesOut() == 0) {
    // Frames decoded but none kept: the file is sound, the range (shorter
    // than a frame's interval, or past the video's end) is not.
    if (pipe.lastFrameEnd() != AV_NOPTS_VALUE) {
      std::fprintf(stderr, "libconvert: no video frame lies in the asked range\n");
      return KUVO_CONVERT_ERR_EMPTY_RANGE;
    }
    std::fprintf(stderr, "libconvert: %s gave no video frame\n", options.input.c_str());
    return KUVO_CONVERT_ERR_INPUT;
  }
  bool endedEarly = false;
  // Reaching the range end means the input did not end early; otherwise the last frame's end is
  // compared with what was expected.
  if (!pipe.videoEnded()) {
    const int64_t end = pipe.lastFrameEnd();
    const int64_t reachedUs = end == AV_NOPTS_VALUE ? fileStartUs : av_rescale_q(end, vst->time_base, kMicro);
    endedEarly = EndedEarly(ic, vst, options, reachedUs) || readFailed;
  }
  if (settings.encode) {
    if ((r = out.Finish())) return r;
    // The V1 mark is added to the closed file and only for stitched output, before the file is
    // committed.
    if (stitcher && (r = MarkStitched(out.writtenPath()))) return r;
    if ((r = out.Commit())) return r;
  }
  // Returned after the output is committed, so the shortened result is kept.
  if (endedEarly) return KUVO_CONVERT_ERR_INPUT_ENDED_EARLY;
  control->Finish();
  return 0;
}

}  // namespace kuvo::convert
