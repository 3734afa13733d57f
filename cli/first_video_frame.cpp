/*
 * Decodes the video picture shown at a given time and converts it, at its own size, into a tightly
 * packed BGRA buffer; the first-frame call is the same lookup at 0 seconds.
 */
#include "cli/first_video_frame.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <memory>

#include "convert/video_picture.h"

namespace kuvo::cli {

namespace {

bool Fail(std::string* error, const std::string& why) {
  *error = why;
  return false;
}

bool ToBgra(const AVFrame* picture, BgraFrame* frame, std::string* error) {
  if (picture->width <= 0 || picture->height <= 0) return Fail(error, "the video has an empty picture");
  // The scaler goes from the picture's own format to BGRA at the same width and height, so only
  // the pixel layout changes.
  convert::SwsPtr scaler(
      sws_getContext(picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
                     picture->width, picture->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                     nullptr));
  if (!scaler) return Fail(error, "cannot convert the video's pixel format");
  frame->width = picture->width;
  frame->height = picture->height;
  frame->pixels.assign(static_cast<size_t>(picture->width) * picture->height * 4, 0);
  uint8_t* dst[4] = {frame->pixels.data(), nullptr, nullptr, nullptr};
  // There is one plane with a stride of exactly width * 4 bytes, so rows follow each other with no
  // padding; a 1920-wide picture has rows of 7680 bytes.
  int dstStride[4] = {picture->width * 4, 0, 0, 0};
  sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height, dst, dstStride);
  return true;
}

}  // namespace

bool DecodeFirstVideoFrame(const char* path, BgraFrame* frame, std::string* error) {
  return DecodeVideoFrameAt(path, 0, frame, error);
}

bool DecodeVideoFrameAt(const char* path, double seconds, BgraFrame* frame, std::string* error) {
  convert::AvFramePtr picture;
  return convert::DecodeVideoPicture(path, seconds, &picture, error) && ToBgra(picture.get(), frame, error);
}

}  // namespace kuvo::cli
