#include "convert/media_files.h"

#include <unistd.h>

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
}

namespace kuvo::convert {

namespace {
// The "file:" prefix keeps every path a local file whatever it looks like.
std::string FileUrl(const std::string& path) { return "file:" + path; }
}  // namespace

std::string AvErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

InputFile::~InputFile() { avformat_close_input(&ctx_); }

int InputFile::Open(const std::string& path, JobControl* control) {
  if (access(path.c_str(), R_OK) != 0) return KUVO_CONVERT_ERR_INPUT;
  ctx_ = avformat_alloc_context();
  if (!ctx_) return KUVO_CONVERT_ERR_NO_MEMORY;
  ctx_->interrupt_callback.callback = &JobControl::InterruptCallback;
  ctx_->interrupt_callback.opaque = control;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int r = avformat_open_input(&ctx_, FileUrl(path).c_str(), nullptr, &options);
  av_dict_free(&options);
  if (r < 0) {
    // avformat_open_input frees the context on failure.
    if (control && control->stopped()) return KUVO_CONVERT_ERR_STOPPED;
    std::printf("libconvert: cannot open %s: %s\n", path.c_str(), AvErrorText(r).c_str());
    return KUVO_CONVERT_ERR_INPUT;
  }
  if (avformat_find_stream_info(ctx_, nullptr) < 0) {
    if (control && control->stopped()) return KUVO_CONVERT_ERR_STOPPED;
    std::printf("libconvert: no stream information in %s\n", path.c_str());
    return KUVO_CONVERT_ERR_INPUT;
  }
  return 0;
}

int InputFile::BestStream(AVMediaType type) const {
  const int i = av_find_best_stream(ctx_, type, -1, -1, nullptr, 0);
  return i < 0 ? -1 : i;
}

OutputFile::~OutputFile() {
  if (!ctx_) return;
  if (ctx_->pb) avio_closep(&ctx_->pb);
  if (created_ && !finished_) unlink(path_.c_str());
  avformat_free_context(ctx_);
}

int OutputFile::Prepare(const std::string& path, JobControl* control) {
  path_ = path;
  if (avformat_alloc_output_context2(&ctx_, nullptr, "mp4", nullptr) < 0 || !ctx_) {
    return KUVO_CONVERT_ERR_NO_MEMORY;
  }
  ctx_->interrupt_callback.callback = &JobControl::InterruptCallback;
  ctx_->interrupt_callback.opaque = control;
  // The muxer writes sv3d/st3d only when told that unofficial boxes are fine.
  ctx_->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
  return 0;
}

AVStream* OutputFile::AddStream() { return avformat_new_stream(ctx_, nullptr); }

int OutputFile::Begin() {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int r = avio_open2(&ctx_->pb, FileUrl(path_).c_str(), AVIO_FLAG_WRITE, &ctx_->interrupt_callback,
                           &options);
  av_dict_free(&options);
  if (r < 0) {
    std::printf("libconvert: cannot create %s: %s\n", path_.c_str(), AvErrorText(r).c_str());
    return KUVO_CONVERT_ERR_CREATE_OUTPUT;
  }
  created_ = true;
  if (avformat_write_header(ctx_, nullptr) < 0) return KUVO_CONVERT_ERR_WRITE;
  return 0;
}

int OutputFile::Write(AVPacket* packet) {
  const int r = av_interleaved_write_frame(ctx_, packet);
  if (r < 0) {
    std::printf("libconvert: writing %s failed: %s\n", path_.c_str(), AvErrorText(r).c_str());
    return KUVO_CONVERT_ERR_WRITE;
  }
  return 0;
}

int OutputFile::Finish() {
  int r = av_write_trailer(ctx_);
  if (ctx_->pb) {
    avio_flush(ctx_->pb);
    if (ctx_->pb->error < 0 && r >= 0) r = ctx_->pb->error;
    if (avio_closep(&ctx_->pb) < 0 && r >= 0) r = AVERROR(EIO);
  }
  if (r < 0) {
    std::printf("libconvert: finishing %s failed: %s\n", path_.c_str(), AvErrorText(r).c_str());
    return KUVO_CONVERT_ERR_WRITE;
  }
  finished_ = true;
  return 0;
}

}  // namespace kuvo::convert
