#pragma once
// Helpers for the codec tests: pictures made and read by libjpeg-turbo's own
// command-line tools (cjpeg, djpeg), PNM files, and whole-picture decoding
// through our strip interface.
#include <cstdint>
#include <string>
#include <vector>

#include "jpeg/jpeg_codec.h"

namespace kuvo::testing {

// Interleaved samples, 1 (grey) or 3 (RGB) per pixel.
struct PnmImage {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<uint8_t> samples;
};

// A picture with edges, gradients and texture in every channel.
PnmImage SyntheticPicture(int width, int height);
bool WritePnm(const std::string& path, const PnmImage& image);
bool ReadPnm(const std::string& path, PnmImage* image);

// Runs a shell command line; true when it exits with 0.
bool RunTool(const std::string& command);

struct DecodedPlanes {
  int32_t result = 0;
  int width = 0;  // output size
  int height = 0;
  int32_t layout = -1;
  int chromaWidth = 0;
  int chromaHeight = 0;
  std::vector<uint8_t> planes[3];
};

// Decodes a whole file through DecodeStrip in strips of `stripRows` rows.
DecodedPlanes DecodeFile(const std::string& path, int scale = 1, int stripRows = 16);

// Planes to interleaved RGB the way libjpeg-turbo converts (JFIF integer
// formulas), repeating chroma samples over the luma samples they cover.
PnmImage PlanesToRgb(const DecodedPlanes& planes);

// Largest absolute difference between two images of the same shape, or 256
// when the shapes differ.
int MaxDifference(const PnmImage& a, const PnmImage& b);

}  // namespace kuvo::testing
