// libFuzzer target: any bytes through the decoder's whole interface, at a
// scale, read-buffer size and strip height taken from the first byte.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "jpeg/image_size.h"
#include "jpeg/jpeg_codec.h"

namespace {

constexpr int64_t kMaxSamples = int64_t{1} << 24;  // keep hostile sizes from eating the memory budget

void DecodeAll(kuvo::jpeg::Decoder* decoder, int stripRows) {
  using namespace kuvo::jpeg;
  int32_t size[2] = {}, layout = -1, factors[2] = {};
  if (GetDecoderProperty(decoder, kDecOutputSize, size, 8) != 0) return;
  if (GetDecoderProperty(decoder, kDecImageSample, &layout, 4) != 0) return;
  if (GetDecoderProperty(decoder, kDecSamplingFactors, factors, 8) != 0) return;
  if (int64_t{size[0]} * size[1] > kMaxSamples) return;
  const int chromaWidth = (size[0] + factors[0] - 1) / factors[0];
  const int chromaRows = (stripRows + factors[1] - 1) / factors[1];
  std::vector<uint8_t> luma(static_cast<size_t>(size[0]) * stripRows);
  std::vector<uint8_t> cb(static_cast<size_t>(chromaWidth) * chromaRows + 1), cr(cb.size());
  uint8_t* planes[3] = {luma.data(), cb.data(), cr.data()};
  const int32_t strides[3] = {size[0], chromaWidth, chromaWidth};
  for (int row = 0; row < size[1]; row += stripRows) {
    const int rows = size[1] - row < stripRows ? size[1] - row : stripRows;
    if (DecodeStrip(decoder, planes, strides, rows) != 0) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuvo::jpeg;
  if (size < 2) return 0;
  const uint8_t knobs = data[0];
  FILE* file = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
  if (!file) return 0;
  Decoder* decoder = nullptr;
  if (CreateDecoder({file, MallocAllocator()}, &decoder) == 0) {
    const int32_t scale = 1 << (knobs & 3);
    const int32_t buffer = 16 << ((knobs >> 2) & 7);
    SetDecoderProperty(decoder, kDecScale, &scale, 4);
    SetDecoderProperty(decoder, kDecReadBufferSize, &buffer, 4);
    DecodeAll(decoder, (knobs & 0x20) ? 64 : 16);
  }
  DestroyDecoder(decoder);
  std::fclose(file);

  // The header-only size reader must agree with the decoder on every file
  // both accept: the command line trusts it instead of decoding.
  FILE* again = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
  if (!again) return 0;
  int32_t width = 0, height = 0;
  const int32_t headerResult = ReadImageSize(again, &width, &height);
  std::fclose(again);
  if (headerResult == 0) {
    FILE* third = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
    Decoder* check = nullptr;
    if (third && CreateDecoder({third, MallocAllocator()}, &check) == 0) {
      int32_t decoded[2] = {};
      if (GetDecoderProperty(check, kDecImageSize, decoded, 8) == 0 && (decoded[0] != width || decoded[1] != height))
        __builtin_trap();
    }
    DestroyDecoder(check);
    if (third) std::fclose(third);
  }
  return 0;
}
