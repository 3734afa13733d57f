/*
 * Gets a picture's declared size by creating a full decoder, which reads and checks the headers,
 * then asking it for kDecImageSize and destroying it. The path overload opens the file and closes
 * it on every return through unique_ptr.
 */
#include "jpeg/image_size.h"

#include <memory>

#include "jpeg/jpeg_codec.h"

namespace kuvo::jpeg {

int32_t ReadImageSize(FILE* file, int32_t* width, int32_t* height) {
  if (!file || !width || !height) return kBadArgument;
  Decoder* raw = nullptr;
  int32_t rc = CreateDecoder({file, MallocAllocator()}, &raw);
  std::unique_ptr<Decoder, void (*)(Decoder*)> decoder(raw, &DestroyDecoder);
  int32_t size[2] = {};
  if (rc == kOk) rc = GetDecoderProperty(decoder.get(), kDecImageSize, size, sizeof size);
  if (rc != kOk) return rc;
  *width = size[0];
  *height = size[1];
  return kOk;
}

int32_t ReadImageSize(const char* path, int32_t* width, int32_t* height) {
  if (!path) return kBadArgument;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), &std::fclose);
  if (!file) return kBadArgument;
  return ReadImageSize(file.get(), width, height);
}

}  // namespace kuvo::jpeg
