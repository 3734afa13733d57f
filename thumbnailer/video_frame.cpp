/*
 * Decodes a video's first picture through the converter's reader and turns it into a small planar
 * 4:2:0 picture, together with a flag for its sample range. Scale rejects frames beyond the size
 * limits, picks even output dimensions no wider than the caller's maximum, and converts into the
 * Picture420's own planes with swscale's area filter.
 */
#include "thumbnailer/video_frame.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <memory>

#include "calibration/picture_limits.h"
#include "convert/video_picture.h"

namespace kuvo::thumbnailer {

namespace {

bool Fail(std::string* why, const char* text) {
  *why = text;
  return false;
}

// Full range when the frame declares JPEG range or uses one of the YUVJ formats, which carry full
// range in the format itself.
bool FullRange(const AVFrame* picture) {
  const auto format = static_cast<AVPixelFormat>(picture->format);
  return picture->color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
         format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
}

bool Scale(const AVFrame* picture, int maxWidth, VideoFrame* frame, std::string* why) {
  if (!PictureSizeAllowed(picture->width, picture->height)) return Fail(why, "its picture is too large");
  // Clearing the low bit keeps both sides even so the 4:2:0 chroma planes are whole. For example,
  // 1920 x 1080 with maxWidth 512 gives 512 and 1080 * 512 / 1920 = 288.
  int width = std::min(picture->width, maxWidth) & ~1;
  int height = static_cast<int>(int64_t{picture->height} * width / picture->width) & ~1;
  // A very thin frame could round a side to 0; 2 is the smallest even size.
  width = std::max(width, 2);
  height = std::max(height, 2);
  convert::SwsPtr scaler(
      sws_getContext(picture->width, picture->height, static_cast<AVPixelFormat>(picture->format), width, height,
                     AV_PIX_FMT_YUV420P, SWS_AREA, nullptr, nullptr, nullptr));
  if (!scaler) return Fail(why, "its pixel format cannot be converted");
  if (!frame->picture.Allocate(width, height)) return Fail(why, "out of memory");
  // sws_scale takes four plane pointers; the fourth is unused for three-plane output.
  uint8_t* planes[4] = {frame->picture.planes[0], frame->picture.planes[1], frame->picture.planes[2], nullptr};
  int strides[4] = {frame->picture.strides[0], frame->picture.strides[1], frame->picture.strides[2], 0};
  sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height, planes, strides);
  frame->fullRange = FullRange(picture);
  return true;
}

}  // namespace

bool DecodeFirstFrame(const char* path, int maxWidth, VideoFrame* frame, std::string* why) {
  convert::AvFramePtr picture;
  return convert::DecodeVideoPicture(path, 0, &picture, why) && Scale(picture.get(), maxWidth, frame, why);
}

}  // namespace kuvo::thumbnailer
