/*
 * Produces and compares test pictures for the JPEG codec tests. SyntheticPicture and the PNM
 * reader and writer handle 8-bit interleaved pictures. DecodeFile first asks the decoder for
 * output size, layout and sampling factors, then pulls a JPEG file through DecodeStrip into
 * separate luma and chroma planes. PlanesToRgb turns those planes into interleaved RGB, so
 * MaxDifference can compare them sample by sample with a picture made another way.
 */
#include "tests/jpeg/jpeg_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace kuvo::testing {

PnmImage SyntheticPicture(int width, int height) {
  PnmImage image{width, height, 3, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  // The seed is fixed and advanced once per pixel, so equal sizes always give the same picture.
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      uint8_t* p = &image.samples[(static_cast<size_t>(y) * width + x) * 3];
      const double wave = std::sin(x * 0.21) * std::cos(y * 0.17);
      p[0] = static_cast<uint8_t>(std::clamp(128 + 90 * wave + ((noise >> 16) & 15), 0.0, 255.0));
      // Horizontal ramp: width 100 and x = 99 give 99 * 255 / 99 = 255. The max stops a
      // one-pixel-wide picture from dividing by zero.
      p[1] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
      // Blocks 5 columns wide and 7 rows high alternate between 220 and 30, giving sharp edges.
      p[2] = static_cast<uint8_t>(((x / 5 + y / 7) & 1) ? 220 : 30);
    }
  }
  return image;
}

bool WritePnm(const std::string& path, const PnmImage& image) {
  std::ofstream out(path, std::ios::binary);
  out << (image.channels == 1 ? "P5" : "P6") << "\n" << image.width << " " << image.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.samples.data()),
            static_cast<std::streamsize>(image.samples.size()));
  return static_cast<bool>(out);
}

bool ReadPnm(const std::string& path, PnmImage* image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> image->width >> image->height >> maxValue;
  // Skips the single whitespace byte after the maximum value, which would otherwise be read as the
  // first sample.
  in.get();
  if (!in || maxValue != 255 || (magic != "P5" && magic != "P6")) return false;
  image->channels = magic == "P5" ? 1 : 3;
  image->samples.resize(static_cast<size_t>(image->width) * image->height * image->channels);
  in.read(reinterpret_cast<char*>(image->samples.data()), static_cast<std::streamsize>(image->samples.size()));
  return static_cast<bool>(in);
}

bool RunTool(const std::string& command) { return std::system(command.c_str()) == 0; }

DecodedPlanes DecodeFile(const std::string& path, int scale, int stripRows) {
  DecodedPlanes out;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    out.result = -1;
    return out;
  }
  jpeg::Decoder* decoder = nullptr;
  // Every later step runs only while result is still 0. The caller therefore sees the first
  // failing call's code, and no strip is decoded after it.
  out.result = jpeg::CreateDecoder({file, jpeg::MallocAllocator()}, &decoder);
  int32_t size[2] = {};
  int32_t factors[2] = {1, 1};
  if (out.result == 0) out.result = jpeg::SetDecoderProperty(decoder, jpeg::kDecScale, &scale, 4);
  if (out.result == 0) out.result = jpeg::GetDecoderProperty(decoder, jpeg::kDecOutputSize, size, 8);
  if (out.result == 0) out.result = jpeg::GetDecoderProperty(decoder, jpeg::kDecImageSample, &out.layout, 4);
  if (out.result == 0) out.result = jpeg::GetDecoderProperty(decoder, jpeg::kDecSamplingFactors, factors, 8);
  if (out.result == 0) {
    out.width = size[0];
    out.height = size[1];
    // Chroma size rounds up: width 33 with horizontal factor 2 gives (33 + 1) / 2 = 17 columns.
    // Grey pictures get no chroma planes.
    out.chromaWidth = out.layout == jpeg::kSampleGrey ? 0 : (size[0] + factors[0] - 1) / factors[0];
    out.chromaHeight = out.layout == jpeg::kSampleGrey ? 0 : (size[1] + factors[1] - 1) / factors[1];
    out.planes[0].assign(static_cast<size_t>(out.width) * out.height, 0);
    for (int c = 1; c < 3; ++c) out.planes[c].assign(static_cast<size_t>(out.chromaWidth) * out.chromaHeight, 0);
    // Chroma strides of at least 1 keep the pointers valid for grey pictures.
    const int32_t strides[3] = {out.width, std::max(1, out.chromaWidth), std::max(1, out.chromaWidth)};
    // Grey pictures point the chroma slots here because their chroma vectors are empty.
    uint8_t dummy[3][1];
    // The last strip is shorter: height 40 in 16-row strips decodes 16, 16, then 8 rows.
    for (int row = 0; row < out.height && out.result == 0; row += stripRows) {
      const int rows = std::min(stripRows, out.height - row);
      // With vertical factor 2, strips at luma rows 0, 16 and 32 start at chroma rows 0, 8 and 16.
      const int chromaRow = row / factors[1];
      uint8_t* planes[3] = {out.planes[0].data() + static_cast<size_t>(row) * out.width, dummy[1], dummy[2]};
      if (out.chromaWidth) {
        planes[1] = out.planes[1].data() + static_cast<size_t>(chromaRow) * out.chromaWidth;
        planes[2] = out.planes[2].data() + static_cast<size_t>(chromaRow) * out.chromaWidth;
      }
      out.result = jpeg::DecodeStrip(decoder, planes, strides, rows);
    }
  }
  jpeg::DestroyDecoder(decoder);
  std::fclose(file);
  return out;
}

PnmImage PlanesToRgb(const DecodedPlanes& planes) {
  PnmImage image{planes.width, planes.height, 3,
                 std::vector<uint8_t>(static_cast<size_t>(planes.width) * planes.height * 3)};
  constexpr int kBits = 16;
  constexpr int32_t kHalf = 1 << (kBits - 1);
  auto fix = [](double v) { return static_cast<int32_t>(v * (1 << kBits) + 0.5); };
  // The factors are recovered from the plane sizes: width 33 over 17 chroma columns gives (33 +
  // 16) / 17 = 2, so each chroma sample covers two luma columns.
  const int hf = planes.chromaWidth ? (planes.width + planes.chromaWidth - 1) / planes.chromaWidth : 1;
  const int vf = planes.chromaHeight ? (planes.height + planes.chromaHeight - 1) / planes.chromaHeight : 1;
  for (int y = 0; y < planes.height; ++y) {
    for (int x = 0; x < planes.width; ++x) {
      const int luma = planes.planes[0][static_cast<size_t>(y) * planes.width + x];
      uint8_t* p = &image.samples[(static_cast<size_t>(y) * planes.width + x) * 3];
      if (!planes.chromaWidth) {
        p[0] = p[1] = p[2] = static_cast<uint8_t>(luma);
        continue;
      }
      const size_t ci = static_cast<size_t>(y / vf) * planes.chromaWidth + x / hf;
      const int cb = planes.planes[1][ci] - 128;
      const int cr = planes.planes[2][ci] - 128;
      // Uses 16-bit fixed point with rounding. fix(1.40200) is 91881, so cr = 100 gives (9188100 +
      // 32768) >> 16 = 140, which is 140.2 rounded.
      const int r = luma + ((fix(1.40200) * cr + kHalf) >> kBits);
      const int g = luma + ((-fix(0.34414) * cb - fix(0.71414) * cr + kHalf) >> kBits);
      const int b = luma + ((fix(1.77200) * cb + kHalf) >> kBits);
      p[0] = static_cast<uint8_t>(std::clamp(r, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(b, 0, 255));
    }
  }
  return image;
}

int MaxDifference(const PnmImage& a, const PnmImage& b) {
  // 256 exceeds any possible sample difference, so a shape mismatch fails every threshold a test
  // can set.
  if (a.width != b.width || a.height != b.height || a.channels != b.channels) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) worst = std::max(worst, std::abs(a.samples[i] - b.samples[i]));
  return worst;
}

}  // namespace kuvo::testing
