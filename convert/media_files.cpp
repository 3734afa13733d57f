/*
 * Wraps libavformat input and output for jobs. MediaInput opens a readable local file with its
 * stream information and an interrupt hook tied to the job's stop flag. MediaOutput is used in a
 * fixed order: Prepare sets up an MP4 muxer, the caller adds streams, and Begin opens the
 * temporary file through SafeOutput and writes the header via custom I/O on its descriptor. Write
 * then sends packets, Finish writes the trailer and checks buffered errors, and Commit renames
 * only after Finish succeeded. The free functions derive output rules and detect inputs that end
 * before their stated length.
 */
#include "convert/media_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
}

namespace kuvo::convert {

namespace {
// The "file:" prefix keeps every path a local file whatever it looks like.
std::string FileUrl(const std::string& path) { return "file:" + path; }
}  // namespace

// Inverts -n: replaceExisting is false only when the vector asked to keep an existing file.
OutputOptions OutputRules(const JobOptions& options, std::vector<std::string> inputs) {
  OutputOptions rules;
  rules.replaceExisting = !options.keepExisting;
  rules.inputs = std::move(inputs);
  return rules;
}

int64_t StatedVideoEndUs(const AVFormatContext* file, const AVStream* video) {
  constexpr AVRational kMicro{1, AV_TIME_BASE};
  const int64_t fileStartUs = file->start_time != AV_NOPTS_VALUE ? file->start_time : 0;
  // Uses the stream's start plus its duration, rescaled from its time base: start 0 and duration
  // 90000 at 1/90000 give 1,000,000 us.
  if (video->duration > 0 && video->duration != AV_NOPTS_VALUE) {
    const int64_t start = video->start_time != AV_NOPTS_VALUE ? video->start_time : 0;
    return av_rescale_q(start + video->duration, video->time_base, kMicro);
  }
  if (file->duration > 0 && file->duration != AV_NOPTS_VALUE) return fileStartUs + file->duration;
  // INT64_MAX tells EndedEarly that no end is known, so no check is made.
  return INT64_MAX;
}

bool EndedEarly(const AVFormatContext* file, const AVStream* video, const JobOptions& options, int64_t reachedUs) {
  // Frame timing and the last frame's length are not exact to the frame;
  // a cut file misses far more than this.
  constexpr int64_t kToleranceUs = 500000;
  const int64_t fileStartUs = file->start_time != AV_NOPTS_VALUE ? file->start_time : 0;
  int64_t expectedUs = StatedVideoEndUs(file, video);
  if (options.lengthUs) {
    // A requested range can only bring the expected end earlier: file start 0, -ss 2 s and -t 10 s
    // cap it at 12,000,000 us.
    expectedUs = std::min(expectedUs, fileStartUs + options.startUs.value_or(0) + *options.lengthUs);
  }
  // With a 12 s expected end, a video reaching 11.6 s passes, while one reaching 11.4 s is
  // reported as ended early.
  if (expectedUs == INT64_MAX || reachedUs >= expectedUs - kToleranceUs) return false;
  std::fprintf(stderr, "libconvert: the video ends at %.3f s, but %s says it lasts until %.3f s\n",
               (reachedUs - fileStartUs) / 1e6, file->url ? file->url : "the input", (expectedUs - fileStartUs) / 1e6);
  return true;
}

std::string AvErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

MediaInput::~MediaInput() { avformat_close_input(&ctx_); }

int MediaInput::Open(const std::string& path, JobControl* control) {
  // Checked first, so an unreadable or missing path fails without involving libavformat.
  if (access(path.c_str(), R_OK) != 0) return KUVO_CONVERT_ERR_INPUT;
  ctx_ = avformat_alloc_context();
  if (!ctx_) return KUVO_CONVERT_ERR_NO_MEMORY;
  // The interrupt hook lets blocking reads return once the job is stopped, and the failure
  // branches below report that as KUVO_CONVERT_ERR_STOPPED.
  ctx_->interrupt_callback.callback = &JobControl::InterruptCallback;
  ctx_->interrupt_callback.opaque = control;
  AVDictionary* options = nullptr;
  // Together with the file: prefix, this restricts the open to the local-file protocol.
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int r = avformat_open_input(&ctx_, FileUrl(path).c_str(), nullptr, &options);
  av_dict_free(&options);
  if (r < 0) {
    // avformat_open_input frees the context on failure.
    if (control && control->stopped()) return KUVO_CONVERT_ERR_STOPPED;
    std::fprintf(stderr, "libconvert: cannot open %s: %s\n", path.c_str(), AvErrorText(r).c_str());
    return KUVO_CONVERT_ERR_INPUT;
  }
  if (avformat_find_stream_info(ctx_, nullptr) < 0) {
    if (control && control->stopped()) return KUVO_CONVERT_ERR_STOPPED;
    std::fprintf(stderr, "libconvert: no stream information in %s\n", path.c_str());
    return KUVO_CONVERT_ERR_INPUT;
  }
  return 0;
}

int MediaInput::BestStream(AVMediaType type) const {
  const int i = av_find_best_stream(ctx_, type, -1, -1, nullptr, 0);
  return i < 0 ? -1 : i;
}

namespace {

// The muxer writes through our descriptor of the temporary file: nothing
// else ever opens it by name.
int WriteToFd(void* opaque, uint8_t* data, int size) {
  const int fd = *static_cast<int*>(opaque);
  int done = 0;
  // Loops over partial writes and retries on EINTR; a write of zero bytes is reported as EIO, so
  // the loop cannot spin.
  while (done < size) {
    const ssize_t n = write(fd, data + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return AVERROR(n < 0 ? errno : EIO);
    done += static_cast<int>(n);
  }
  return size;
}

int64_t SeekFd(void* opaque, int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  // libavformat asks for the file's size with AVSEEK_SIZE; AVSEEK_FORCE is a flag lseek does not
  // understand, so it is masked off.
  if (whence & AVSEEK_SIZE) {
    struct stat st {};
    return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
  }
  const off_t at = lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

constexpr int kIoBufferSize = 1 << 16;

}  // namespace

MediaOutput::~MediaOutput() {
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  if (ctx_) {
    // Detaches the I/O context freed above, so the format context is freed without a pointer to
    // it.
    ctx_->pb = nullptr;
    avformat_free_context(ctx_);
  }
  // safe_ removes the temporary file unless it was committed.
}

int MediaOutput::Prepare(const std::string& path, JobControl* control, const OutputOptions& rules) {
  path_ = path;
  rules_ = rules;
  if (avformat_alloc_output_context2(&ctx_, nullptr, "mp4", nullptr) < 0 || !ctx_) {
    return KUVO_CONVERT_ERR_NO_MEMORY;
  }
  ctx_->interrupt_callback.callback = &JobControl::InterruptCallback;
  ctx_->interrupt_callback.opaque = control;
  // The muxer writes sv3d/st3d only when told that unofficial boxes are fine.
  ctx_->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
  return 0;
}

AVStream* MediaOutput::AddStream() { return avformat_new_stream(ctx_, nullptr); }

int MediaOutput::Begin() {
  const OutputStatus status = safe_.Open(path_, rules_);
  if (status != OutputStatus::kOk) {
    std::fprintf(stderr, "libconvert: %s\n", safe_.Describe(status).c_str());
    if (status == OutputStatus::kExists) return KUVO_CONVERT_ERR_OUTPUT_EXISTS;
    if (status == OutputStatus::kSameAsInput) return KUVO_CONVERT_ERR_OUTPUT_IS_INPUT;
    return KUVO_CONVERT_ERR_CREATE_OUTPUT;
  }
  // Copied into a member because its address is the callbacks' opaque pointer and must stay valid
  // while io_ lives.
  fd_ = safe_.fd();
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  if (buffer) io_ = avio_alloc_context(buffer, kIoBufferSize, 1, &fd_, nullptr, &WriteToFd, &SeekFd);
  if (!io_) {
    av_free(buffer);
    return KUVO_CONVERT_ERR_NO_MEMORY;
  }
  ctx_->pb = io_;
  ctx_->flags |= AVFMT_FLAG_CUSTOM_IO;
  const int r = avformat_write_header(ctx_, nullptr);
  if (r < 0) {
    std::fprintf(stderr, "libconvert: writing %s failed: %s\n", path_.c_str(), AvErrorText(r).c_str());
    return KUVO_CONVERT_ERR_WRITE;
  }
  return 0;
}

int MediaOutput::Write(AVPacket* packet) {
  const int r = av_interleaved_write_frame(ctx_, packet);
  if (r < 0) {
    std::fprintf(stderr, "libconvert: writing %s failed: %s\n", path_.c_str(), AvErrorText(r).c_str());
    return KUVO_CONVERT_ERR_WRITE;
  }
  return 0;
}

int MediaOutput::Finish() {
  int r = av_write_trailer(ctx_);
  // Errors inside the write callback may show only in io_->error after the flush, so that field is
  // checked when the trailer itself succeeded.
  avio_flush(io_);
  if (io_->error < 0 && r >= 0) r = io_->error;
  if (r < 0) {
    std::fprintf(stderr, "libconvert: finishing %s failed: %s\n", path_.c_str(), AvErrorText(r).c_str());
    return KUVO_CONVERT_ERR_WRITE;
  }
  // Commit refuses to rename until this is set.
  finished_ = true;
  return 0;
}

int MediaOutput::Commit() {
  if (!finished_) return KUVO_CONVERT_ERR_WRITE;
  const OutputStatus status = safe_.Commit();
  if (status == OutputStatus::kOk) return 0;
  std::fprintf(stderr, "libconvert: %s\n", safe_.Describe(status).c_str());
  return status == OutputStatus::kExists ? KUVO_CONVERT_ERR_OUTPUT_EXISTS : KUVO_CONVERT_ERR_WRITE;
}

}  // namespace kuvo::convert
