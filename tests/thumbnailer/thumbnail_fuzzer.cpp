// libFuzzer target: any bytes as the file a file manager hands the
// thumbnailer, through every reader it runs (the kind sniffing, the
// calibration record, the JPEG decoder or FFmpeg, the stitch). The first
// byte picks the thumbnail's size. Seeds (tests/fuzz/seeds/thumbnail_fuzzer):
// a 128 x 64 camera photo and a 64 x 32 camera clip of the test scene, each
// behind its size byte.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "thumbnailer/thumbnail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const std::string path = "/tmp/kuvo-thumbnail-fuzz-" + std::to_string(getpid());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);
  kuvo::thumbnailer::RgbPicture thumbnail;
  std::string why;
  const int thumbSize = 1 + data[0];
  if (kuvo::thumbnailer::MakeThumbnail(path.c_str(), thumbSize, &thumbnail, &why)) {
    const bool fits = (thumbnail.width == thumbSize || thumbnail.height == thumbSize) &&
                      thumbnail.width <= thumbSize && thumbnail.height <= thumbSize &&
                      thumbnail.rgb.size() == static_cast<size_t>(thumbnail.width) * thumbnail.height * 3;
    if (!fits) __builtin_trap();
  }
  std::remove(path.c_str());
  return 0;
}
