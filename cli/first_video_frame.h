#pragma once
// The first picture of a video file as 32-bit BGRA (top row first), the
// layout the player's frame path hands to the renderer.
#include <cstdint>
#include <string>
#include <vector>

namespace kuvo::cli {

struct BgraFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4
};

// False with a reason in *error when the file has no decodable video.
bool DecodeFirstVideoFrame(const char* path, BgraFrame* frame, std::string* error);
// The picture shown `seconds` after the file's start: the last one starting
// at or before then (the first one when the video starts later, the last
// one past its end).
bool DecodeVideoFrameAt(const char* path, double seconds, BgraFrame* frame, std::string* error);

}  // namespace kuvo::cli
