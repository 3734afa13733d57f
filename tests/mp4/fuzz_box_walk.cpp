// The box walks of the MP4 library on arbitrary bytes: the header parser
// over a whole tree, and the payload walk the calibration and spherical
// readers stand on.
#include <cstddef>
#include <cstdint>

#include "mp4/box_header.h"
#include "mp4/box_walk.h"
#include "tests/calibration/fuzz/fuzz_file.h"

namespace {

int WalkTree(const uint8_t* data, uint64_t size, int depth) {
  int count = 0;
  uint64_t at = 0;
  while (at < size && depth < 16) {
    kuvo::Mp4BoxHeader box;
    const uint64_t have = size - at;
    if (kuvo::ParseBoxHeader(data + at, have < 16 ? size_t(have) : 16, have, kuvo::BoxHeaderRule::kSizeZeroToEnd,
                             &box) != kuvo::BoxHeaderStatus::kOk) {
      break;
    }
    ++count;
    count += WalkTree(data + at + box.headerSize, box.size - box.headerSize, depth + 1);
    at += box.size;
  }
  return count;
}

uint64_t MatchAny(const kuvo::InputFile&, uint32_t type, uint64_t, uint64_t size) {
  return (type & 0xFF) == 'a' && size >= 8 ? 8 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WalkTree(data, size, 0);
  kuvo::fuzz::MemoryFile file(data, size);
  kuvo::ContainerPayload payload;
  kuvo::FindMp4Payload(file.path(), kuvo::Mp4BoxTarget{&MatchAny}, &payload);
  return 0;
}
