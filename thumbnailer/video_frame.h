#pragma once
// The first picture of a video through FFmpeg, as the converter reads its
// input (plain local files only), scaled down on the way.
#include <string>

#include "stitch/photo_picture.h"

namespace kuvo::thumbnailer {

struct VideoFrame {
  stitch::Picture420 picture;
  bool fullRange = false;  // samples span 0..255 (else 16..235)
};

// Decodes the first picture of the video stream and scales it to at most
// maxWidth samples across (even sizes, the frame's shape kept). False with
// the reason when the file is no video FFmpeg reads, declares a frame beyond
// calibration/picture_limits.h, or its first picture is damaged.
bool DecodeFirstFrame(const char* path, int maxWidth, VideoFrame* frame, std::string* why);

}  // namespace kuvo::thumbnailer
