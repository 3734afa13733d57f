#pragma once
// One decoded picture of a local video file, for the commands that show a
// single frame (kuvo-cli view, the file manager's thumbnails). The file is
// read with the rules every reader of hostile files here follows: the
// "file" protocol only (a name that reads like a URL or "concat:" is never
// followed), the declared frame size checked before a decoder allocates for
// it, a bounded number of packets before the first picture, and a damaged
// picture refused rather than shown.
#include <string>

#include "convert/av_handles.h"

namespace kuvo::convert {

// The picture on screen `seconds` after the file's start: the last one
// starting at or before then (the first one when the video starts later,
// the last one past its end); `seconds` <= 0 answers the first picture as
// soon as it is decoded. False with the reason in *why (a phrase about
// "it", the file) when the file has no decodable video.
bool DecodeVideoPicture(const char* path, double seconds, AvFramePtr* picture, std::string* why);

}  // namespace kuvo::convert
